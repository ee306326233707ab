// A disk that refuses the tape's writes, made with a file size limit (RLIMIT_FSIZE fails a write
// with EFBIG as a full disk fails it with ENOSPC) in a child process, so that this one keeps its
// own limits.

#include "engine_test_support.h"
#include "file_size_limit.h"
#include "stream_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace engine_test;
using namespace std::chrono_literals;
namespace tape = qv::engine::tape;
namespace fs = std::filesystem;

std::uint64_t bytesUnder(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) {
      total += entry.file_size(error);
    }
  }
  return total;
}

//! Messages told from another thread.
class Told {
 public:
  void add(const std::string& message) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_messages;
};

// The tape on its own: told once with the file and the reason, its files are given back, and what
// comes after is ignored without error.
TEST(TapeWriteLimit, StopsTheTapeOnceAndFreesItsFiles) {
  QTemporaryDir dir;
  const fs::path where = fs::path(dir.path().toStdString()) / "tape";
  const auto answer = runWithFileSizeLimit(20000, [&] {
    tape::TapeLimits limits;
    limits.segmentBytes = 1024 * 1024;
    Told told;
    auto made = tape::Tape::create(where, limits, [&](const std::string& message) { told.add(message); });
    if (!made) {
      return std::string("not made");
    }
    const std::vector<std::uint8_t> chunk(4096, 0x55);
    for (int i = 0; i < 25; ++i) {
      made->append(chunk.data(), chunk.size());
    }
    waitUntil([&] { return made->stopped(); }, 3s);
    for (int i = 0; i < 25; ++i) {
      made->append(chunk.data(), chunk.size());  // after the stop: ignored
    }
    std::this_thread::sleep_for(400ms);
    const std::vector<std::string> messages = told.messages();
    return std::to_string(messages.size()) + "|" + (made->stopped() ? "stopped" : "running") + "|" +
           std::to_string(made->bytesOnDisk()) + "|" + std::to_string(bytesUnder(where)) + "|" + made->error() + "|" +
           (messages.empty() ? std::string() : messages.front());
  });
  ASSERT_TRUE(answer.has_value());
  const std::string message = "The tape stopped: " + (where / "0.seg").string() + " cannot be written: File too large";
  EXPECT_EQ(*answer, "1|stopped|0|0|" + message + "|" + message);
}

// A station whose tape cannot be written plays on: the engine tells the message once, and the
// stream is still playing a second later.
TEST(TapeWriteLimit, PlaybackGoesOnWhenTheTapeCannotBeWritten) {
  StreamServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  QTemporaryDir cache;
  const std::string url = server.url("/icy/sine1k.mp3?metaint=8000");
  const auto answer = runWithFileSizeLimit(60000, [&] {
    Session session(-1, 44100);
    if (!session.ok) {
      return std::string("no engine");
    }
    Told told;
    engine::setTapeWatch([&](const std::string& message) { told.add(message); });
    engine::setTapeConfig({cache.path().toStdString(), 30, 0});
    const engine::Handle stream = engine::streamCreateUrl(url.c_str(), 0, nullptr, nullptr);
    if (!stream || !engine::channelPlay(stream)) {
      return std::string("no stream");
    }
    const bool toldInTime = waitUntil([&] { return !told.messages().empty(); }, 10s);
    std::this_thread::sleep_for(1s);
    const bool playing = engine::channelIsActive(stream) == engine::ChannelState::Playing &&
                         engine::channelGetLevel(stream) != UINT32_MAX;
    const std::shared_ptr<tape::Tape> current = engine::tapeCurrent();
    const std::size_t count = told.messages().size();
    engine::streamFree(stream);
    engine::setTapeWatch({});
    return std::string(toldInTime ? "told" : "not told") + "|" + std::to_string(count) + "|" +
           (playing ? "playing" : "not playing") + "|" + (current && current->stopped() ? "stopped" : "running") + "|" +
           (count > 0 && told.messages().front().find("File too large") != std::string::npos ? "why" : "");
  });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "told|1|playing|stopped|why");
}

}  // namespace
