// quorventale-cli play --timeshift steered through its standard input, as a terminal user or a
// script does: each letter is answered with where the audio heard is.

#include "child_process.h"
#include "stream_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

//! The next line of the tool's output that contains `text`; empty when none came within 5 s.
std::string lineWith(ChildProcess& cli, const std::string& text) {
  for (int lines = 0; lines < 200; ++lines) {
    const std::optional<std::string> line = cli.readLine(5s);
    if (!line) {
      return {};
    }
    if (line->find(text) != std::string::npos) {
      return *line;
    }
  }
  return {};
}

double behindIn(const std::string& line) {
  std::smatch found;
  static const std::regex behind(R"(([0-9.]+) s behind live)");
  return std::regex_search(line, found, behind) ? std::stod(found[1].str()) : -1.0;
}

TEST(CliTimeshift, LettersOnStandardInputPauseSeekAndReturnToLive) {
  std::signal(SIGPIPE, SIG_IGN);  // a tool that died makes the write fail, not this test
  StreamServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  qputenv("SDL_AUDIODRIVER", "dummy");
  ChildProcess cli;
  ASSERT_TRUE(cli.start(QV_CLI_PATH, {"play", server.url("/icy/steps.mp3?metaint=8000&titles=One|Two&every=1"),
                                      "--timeshift", "--seconds", "20", "--rate", "44100"}));
  ASSERT_FALSE(lineWith(cli, "] playing").empty());

  ASSERT_TRUE(cli.writeStdin("p\n"));
  const std::string paused = lineWith(cli, "pause:");
  EXPECT_NE(paused.find("paused"), std::string::npos) << paused;
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(cli.writeStdin("p\n"));
  const std::string resumed = lineWith(cli, "play:");
  EXPECT_NE(resumed.find("playing"), std::string::npos) << resumed;
  EXPECT_GE(behindIn(resumed), 2.8) << resumed;

  ASSERT_TRUE(cli.writeStdin("b\n"));
  const std::string back = lineWith(cli, "back 10 s:");
  EXPECT_NE(back.find("moved to the oldest audio kept"), std::string::npos) << back;
  EXPECT_NE(back.find("title: One"), std::string::npos) << back;  // the first title, from the start

  ASSERT_TRUE(cli.writeStdin("f\nl\nx\n"));
  EXPECT_FALSE(lineWith(cli, "forward 10 s:").empty());
  const std::string live = lineWith(cli, "live:");
  EXPECT_NE(live.find("playing, live"), std::string::npos) << live;
  EXPECT_FALSE(lineWith(cli, "unknown command 'x'").empty());

  cli.closeStdin();
  cli.terminate();
  EXPECT_TRUE(cli.waitForFinished(10000));
  qunsetenv("SDL_AUDIODRIVER");
}

}  // namespace
