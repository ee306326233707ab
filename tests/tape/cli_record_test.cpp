// quorventale-cli record against the local server: one file per title, each printed as it is
// closed; an MP3 file holds exactly the station's audio of its span, after its tag.

#include "child_process.h"
#include "stream_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Recorded {
  fs::path path;
  std::uint64_t firstByte = 0;
  std::uint64_t endByte = 0;
};

struct RecordRun {
  int status = -1;
  std::string output;
  std::vector<Recorded> files;  // as printed, in order
};

RecordRun record(const std::string& url, const std::string& dir, const std::string& seconds,
                 const std::vector<std::string>& extra) {
  std::vector<std::string> arguments{"record", url, "--seconds", seconds, "--dir", dir};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  ChildProcess cli;
  RecordRun run;
  if (!cli.start(QV_CLI_PATH, arguments)) {
    return run;
  }
  if (!cli.waitForFinished(30000)) {
    cli.kill();
    cli.waitForFinished(5000);
    return run;
  }
  run.status = cli.exitedNormally() ? cli.exitCode() : -1;
  run.output = cli.readAllStdout();
  const std::regex line(R"(file: (.*) \(bytes ([0-9]+)-([0-9]+)\))");
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), line); it != std::sregex_iterator(); ++it) {
    run.files.push_back({fs::path((*it)[1].str()), std::stoull((*it)[2].str()), std::stoull((*it)[3].str())});
  }
  return run;
}

//! The audio of an MP3 file: what follows its ID3v2 tag.
std::string withoutId3(const std::string& file) {
  if (file.size() < 10 || file.compare(0, 3, "ID3") != 0) {
    return file;
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(file[i])); };
  const std::size_t size = byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9);
  return file.substr(std::min(file.size(), 10 + size));
}

std::string looped(const std::string& source, std::uint64_t from, std::size_t length) {
  std::string out;
  while (out.size() < length) {
    const std::size_t at = static_cast<std::size_t>((from + out.size()) % source.size());
    out.append(source, at, std::min(source.size() - at, length - out.size()));
  }
  return out;
}

class CliRecord : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = new StreamServer(); }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_server->ok()) << s_server->error(); }
  static StreamServer* s_server;
};

StreamServer* CliRecord::s_server = nullptr;

// Each title of the station starts a file of its own; the spans follow each other without a byte
// lost or doubled, and each file's audio is the station's audio of its span. Without --keep-first
// the song that was playing at the start is left out.
TEST_F(CliRecord, AnMp3StationIsSplitPerTitleWithEveryByteOfItsSpan) {
  const std::string url = s_server->url("/icy/sine1k.mp3?metaint=4000&burst=0&every=0.8&titles=A|B|C|D|E|F");
  const std::string source = [] {
    std::ifstream file(std::string(QV_FIXTURES_DIR) + "/sine1k.mp3", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }();
  for (const bool keepFirst : {true, false}) {
    SCOPED_TRACE(keepFirst ? "--keep-first" : "first song left out");
    QTemporaryDir dir;
    const RecordRun run = record(url, dir.path().toStdString(), "3",
                                 keepFirst ? std::vector<std::string>{"--keep-first"} : std::vector<std::string>{});
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_GE(run.files.size(), 3u) << run.output;
    const std::string firstName = keepFirst ? "Test Radio - A.mp3" : "Test Radio - B.mp3";
    EXPECT_EQ(run.files.front().path.filename().string(), firstName) << run.output;
    for (std::size_t i = 0; i < run.files.size(); ++i) {
      const Recorded& file = run.files[i];
      ASSERT_TRUE(fs::exists(file.path)) << file.path;
      EXPECT_EQ(file.path.parent_path().string(), dir.path().toStdString());
      if (i > 0) {
        EXPECT_EQ(file.firstByte, run.files[i - 1].endByte) << "a gap or overlap before " << file.path;
        EXPECT_NE(file.path.filename().string().find(std::string(1, static_cast<char>('A' + i + (keepFirst ? 0 : 1)))),
                  std::string::npos)
            << file.path;
      }
      const std::string audio = withoutId3(fileBytes(file.path));
      EXPECT_EQ(audio.size(), file.endByte - file.firstByte) << file.path;
      EXPECT_TRUE(audio == looped(source, file.firstByte, audio.size())) << file.path << " differs from the station";
    }
    std::size_t inFolder = 0;
    for (const auto& entry : fs::directory_iterator(dir.path().toStdString())) {
      (void)entry;
      ++inFolder;
    }
    EXPECT_EQ(inFolder, run.files.size()) << "only the files printed, and no temporary file, are left";
  }
}

// Ogg comments and HLS labels name the files as ICY titles do, in the stream's own formats.
TEST_F(CliRecord, OggAndHlsStationsAreSplitByTheirTitles) {
  struct Case {
    std::string path;
    std::string seconds;  // the Ogg file's first stream lasts 4 s; the HLS playlist ends after 4 s
    std::vector<std::string> names;
    bool spansJoin;  // an Ogg file's span leaves out the header pages it begins with
  };
  const Case cases[] = {
      {"/icy/chained.ogg?metaint=0&burst=0",
       "5",
       {"Test Radio - First Artist - First Title.ogg", "Test Radio - Second Artist - Second Title.ogg"},
       false},
      {"/hls/vod/hls_adts.m3u8",
       "10",
       {"127.0.0.1 - hls_adts part 0.m4a", "127.0.0.1 - hls_adts part 1.m4a", "127.0.0.1 - hls_adts part 2.m4a",
        "127.0.0.1 - hls_adts part 3.m4a"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QTemporaryDir dir;
    const RecordRun run = record(s_server->url(c.path), dir.path().toStdString(), c.seconds, {"--keep-first"});
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_GE(run.files.size(), c.names.size()) << run.output;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(run.files[i].path.filename().string(), c.names[i]) << run.output;
      EXPECT_GT(fs::file_size(run.files[i].path), 0u);
      if (i > 0 && c.spansJoin) {
        EXPECT_EQ(run.files[i].firstByte, run.files[i - 1].endByte);
      }
    }
  }
}

TEST_F(CliRecord, AWrongCommandLineOrFolderIsRefused) {
  const std::string url = s_server->url("/icy/sine1k.mp3");
  QTemporaryDir dir;
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{"record", url, "--dir", dir.path().toStdString()}, 2},                          // no --seconds
      {{"record", url, "--seconds", "3"}, 2},                                           // no --dir
      {{"record", url, "--seconds", "-1", "--dir", dir.path().toStdString()}, 2},       // not a length
      {{"record", url, "--seconds", "1", "--dir", dir.path().toStdString(), "-x"}, 2},  // unknown switch
      {{"record", url, "--seconds", "1", "--dir", dir.path().toStdString() + "/none"}, 1},
  };
  for (const Case& c : cases) {
    ChildProcess cli;
    ASSERT_TRUE(cli.start(QV_CLI_PATH, c.arguments, true));
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), c.status) << c.arguments.back();
  }
}

}  // namespace
