// The tape of streams from the local server: what reaches the decoder is what is on the tape, byte
// for byte, with the titles where the station changed them.

#include "engine_test_support.h"
#include "stream_server.h"
#include "tape_folder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace engine_test;
using namespace std::chrono_literals;
namespace tape = qv::engine::tape;
namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  std::ifstream file(std::string(QV_FIXTURES_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

//! Everything on the tape from its start, read through a cursor.
std::string readTape(tape::Tape& tape) {
  std::string bytes;
  auto cursor = tape.openCursor(0);
  const std::uint64_t end = tape.endOffset();
  std::uint8_t buffer[16384];
  for (int round = 0; round < 100000 && cursor->position() < end; ++round) {
    std::size_t got = 0;
    if (cursor->read(buffer, sizeof buffer, got, 1s) != tape::TapeCursor::Status::Data) {
      break;
    }
    bytes.append(reinterpret_cast<const char*>(buffer), got);
  }
  return bytes;
}

//! `source` repeated without end, from byte `from` on, `length` bytes of it.
std::string looped(const std::string& source, std::uint64_t from, std::size_t length) {
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    const std::size_t at = static_cast<std::size_t>((from + out.size()) % source.size());
    out.append(source, at, std::min(source.size() - at, length - out.size()));
  }
  return out;
}

std::vector<tape::Mark> marksOf(const tape::Tape& tape, tape::MarkKind kind) {
  std::vector<tape::Mark> out;
  for (const tape::Mark& mark : tape.marks()) {
    if (mark.kind == kind) {
      out.push_back(mark);
    }
  }
  return out;
}

std::vector<std::string> titlesOf(const tape::Tape& tape) {
  std::vector<std::string> titles;
  for (const tape::Mark& mark : marksOf(tape, tape::MarkKind::Title)) {
    titles.push_back(mark.title);
  }
  return titles;
}

class TapeStreams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = new StreamServer(); }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(s_server->ok()) << s_server->error();
    ASSERT_TRUE(m_session.ok);
    // The decoder reads ahead by its buffer: a long one lets the tape fill as fast as the server sends.
    engine::setConfig(engine::Config::BufferMs, 10000);
    ASSERT_TRUE(engine::setTapeConfig({cacheFolder(), 30, 0}));
  }
  void TearDown() override {
    engine::setTapeConfig({});
    engine::setConfig(engine::Config::BufferMs, 500);
  }

  std::string cacheFolder() const { return m_cache.path().toStdString(); }

  engine::Handle play(const std::string& path) {
    const engine::Handle stream = engine::streamCreateUrl(s_server->url(path).c_str(), 0, nullptr, nullptr);
    EXPECT_NE(stream, 0u) << path << ": " << engine::errorName(engine::errorGetCode());
    if (stream) {
      EXPECT_TRUE(engine::channelPlay(stream));
    }
    return stream;
  }

  static StreamServer* s_server;
  QTemporaryDir m_cache;
  Session m_session{-1, 44100};
};

StreamServer* TapeStreams::s_server = nullptr;

// An ICY station's audio without its metadata is on the tape exactly as the server looped the file,
// and each title the station sent is marked where its metadata block stood in the stream (the first
// one names the audio from the first byte on).
TEST_F(TapeStreams, IcyStationsKeepTheirAudioAndTitlesInPlace) {
  const char* const files[] = {"sine1k.mp3", "sine1k.aac"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    constexpr std::uint64_t kMetaint = 8000;
    const engine::Handle stream = play(std::string("/icy/") + file + "?metaint=8000&every=0.4&titles=One|Two|Three");
    ASSERT_NE(stream, 0u);
    const std::shared_ptr<tape::Tape> current = engine::tapeCurrent();
    ASSERT_TRUE(current);
    EXPECT_EQ(engine::channelGetTape(stream), current);
    const bool threeTitles = waitUntil(
        [&] {
          const auto titles = marksOf(*current, tape::MarkKind::Title);
          return titles.size() >= 3 && current->endOffset() > titles[2].offset + kMetaint;
        },
        10s);
    engine::streamFree(stream);
    ASSERT_TRUE(threeTitles) << "titles: " << titlesOf(*current).size() << ", on tape " << current->endOffset();
    ASSERT_TRUE(current->waitWritten(2s));

    const std::vector<std::string> titles = titlesOf(*current);
    const std::vector<std::string> expected{"One", "Two", "Three"};
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 3), expected);
    const std::vector<tape::Mark> marks = marksOf(*current, tape::MarkKind::Title);
    EXPECT_EQ(marks.front().offset, 0u);
    for (const tape::Mark& mark : marks) {
      EXPECT_EQ(mark.offset % kMetaint, 0u) << mark.title << " at " << mark.offset;
    }
    const std::string onTape = readTape(*current);
    EXPECT_EQ(onTape.size(), current->appendedBytes());
    EXPECT_TRUE(onTape == looped(fixture(file), 0, onTape.size())) << "the tape differs from the station's audio";
    // A time mark a second, rising with the bytes at the file's byte rate (128 kbit/s).
    const std::vector<tape::TimeMark> times = current->timeMarks();
    ASSERT_GE(times.size(), 2u);
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_GT(times[i].offset, times[i - 1].offset);
      EXPECT_NEAR(static_cast<double>(times[i].streamMs - times[i - 1].streamMs), 1000.0, 60.0);
    }
    EXPECT_NEAR(static_cast<double>(times.back().offset) / static_cast<double>(times.back().streamMs), 16.0, 1.5);
  }
}

// A chained Ogg station changes its title with each logical stream: marked at the page where the
// new stream's audio begins.
TEST_F(TapeStreams, OggCommentsMarkTheirLogicalStreams) {
  const engine::Handle stream = play("/icy/chained.ogg?metaint=0&burst=20");
  ASSERT_NE(stream, 0u);
  const std::shared_ptr<tape::Tape> current = engine::tapeCurrent();
  ASSERT_TRUE(current);
  EXPECT_TRUE(waitUntil([&] { return marksOf(*current, tape::MarkKind::Title).size() >= 3; }, 10s));
  engine::streamFree(stream);
  ASSERT_TRUE(current->waitWritten(2s));
  const std::vector<tape::Mark> titles = marksOf(*current, tape::MarkKind::Title);
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(titles[0].title, "First Artist - First Title");
  EXPECT_EQ(titles[0].offset, 0u);
  EXPECT_EQ(titles[1].title, "Second Artist - Second Title");
  EXPECT_EQ(titles[2].title, "First Artist - First Title");
  const std::string onTape = readTape(*current);
  for (const tape::Mark& mark : titles) {
    ASSERT_LT(mark.offset + 4, onTape.size());
    EXPECT_EQ(onTape.substr(mark.offset, 4), "OggS") << mark.title << " at " << mark.offset;
  }
}

// HLS segments are on the tape one after the other as they were served; each label is a title at
// its segment's first byte, and a discontinuity is marked where the second set begins.
TEST_F(TapeStreams, HlsSegmentsWithTheirLabelsAndDiscontinuities) {
  struct Case {
    std::string path;
    std::vector<std::string> segments;
    std::vector<std::string> titles;
    std::size_t discontinuityAfter;  // segments before it; 0: none
  };
  const Case cases[] = {
      {"/hls/vod/hls_adts.m3u8",
       {"hls_adts_0.aac", "hls_adts_1.aac", "hls_adts_2.aac", "hls_adts_3.aac"},
       {"hls_adts part 0", "hls_adts part 1", "hls_adts part 2", "hls_adts part 3"},
       0},
      {"/hls/joined.m3u8?sets=hls_adts,hls_mp3_ts&parts=2",
       {"hls_adts_0.aac", "hls_adts_1.aac", "hls_mp3_ts_0.ts", "hls_mp3_ts_1.ts"},
       {"hls_adts part 0", "hls_adts part 1", "hls_mp3_ts part 0", "hls_mp3_ts part 1"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string served;
    std::vector<std::uint64_t> starts;
    for (const std::string& segment : c.segments) {
      starts.push_back(served.size());
      served += fixture(segment);
    }
    const engine::Handle stream = play(c.path);
    ASSERT_NE(stream, 0u);
    const std::shared_ptr<tape::Tape> current = engine::tapeCurrent();
    ASSERT_TRUE(current);
    EXPECT_TRUE(waitUntil([&] { return current->appendedBytes() >= served.size(); }, 10s));
    ASSERT_TRUE(current->waitWritten(2s));
    engine::streamFree(stream);

    EXPECT_TRUE(readTape(*current) == served) << "the tape differs from the segments served";
    const std::vector<tape::Mark> titles = marksOf(*current, tape::MarkKind::Title);
    ASSERT_EQ(titles.size(), c.titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
      EXPECT_EQ(titles[i].title, c.titles[i]);
      EXPECT_EQ(titles[i].offset, starts[i]);
    }
    const std::vector<tape::Mark> breaks = marksOf(*current, tape::MarkKind::Discontinuity);
    if (c.discontinuityAfter == 0) {
      EXPECT_TRUE(breaks.empty());
    } else {
      ASSERT_EQ(breaks.size(), 1u);
      EXPECT_EQ(breaks[0].offset, starts[c.discontinuityAfter]);
    }
  }
}

// A server that sends as fast as it can, for much longer than the tape holds: the files never pass
// the byte bound, and what is kept is the newest stretch of the stream, exactly.
TEST_F(TapeStreams, BoundHoldsOverALongFastStream) {
  constexpr std::uint64_t kMaxBytes = 96 * 1024;
  engine::setConfig(engine::Config::BufferMs, 60000);
  ASSERT_TRUE(engine::setTapeConfig({cacheFolder(), 30, kMaxBytes}));
  const engine::Handle stream = play("/file/music.mp3?loop=1");
  ASSERT_NE(stream, 0u);
  const std::shared_ptr<tape::Tape> current = engine::tapeCurrent();
  ASSERT_TRUE(current);
  std::uint64_t largest = 0;
  const bool long_enough = waitUntil(
      [&] {
        std::uint64_t inFolder = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(current->folder(), error)) {
          inFolder += entry.file_size(error);
        }
        largest = std::max({largest, inFolder, current->bytesOnDisk()});
        return current->appendedBytes() >= 10 * kMaxBytes;
      },
      20s);
  engine::streamFree(stream);
  ASSERT_TRUE(long_enough) << current->appendedBytes();
  ASSERT_TRUE(current->waitWritten(2s));
  EXPECT_LE(largest, kMaxBytes);
  EXPECT_GT(current->startOffset(), 8 * kMaxBytes);
  const std::string onTape = readTape(*current);
  EXPECT_EQ(onTape.size(), current->endOffset() - current->startOffset());
  EXPECT_TRUE(onTape == looped(fixture("music.mp3"), current->startOffset(), onTape.size()));
  // Only the time marks of what is kept remain: a long stream does not pile them up.
  EXPECT_LE(current->timeMarks().size(), 2 + kMaxBytes / 16000);
}

// Each new station starts its own tape and the one before is deleted; the engine's release
// deletes the process's tape folder; leftovers of a player that is gone go when a folder is set.
TEST_F(TapeStreams, TapesFollowTheNewestStationAndGoAtRelease) {
  const fs::path processFolder = tape::processFolder(cacheFolder());
  const engine::Handle first = play("/icy/sine1k.mp3?metaint=8000");
  ASSERT_NE(first, 0u);
  const std::shared_ptr<tape::Tape> firstTape = engine::tapeCurrent();
  ASSERT_TRUE(firstTape);
  EXPECT_TRUE(waitUntil([&] { return firstTape->bytesOnDisk() > 0; }, 5s));
  EXPECT_EQ(firstTape->folder().parent_path(), processFolder);

  const engine::Handle second = play("/icy/sine1k.aac?metaint=8000");
  ASSERT_NE(second, 0u);
  const std::shared_ptr<tape::Tape> secondTape = engine::tapeCurrent();
  ASSERT_TRUE(secondTape);
  EXPECT_NE(secondTape, firstTape);
  EXPECT_TRUE(firstTape->closed());
  EXPECT_FALSE(fs::exists(firstTape->folder()));
  EXPECT_TRUE(waitUntil([&] { return secondTape->bytesOnDisk() > 0; }, 5s));
  engine::streamFree(first);
  engine::streamFree(second);
  EXPECT_EQ(engine::tapeCurrent(), secondTape);  // kept after its stream, until the next one

  // Off: no tape for the next station, and the one there was is gone.
  ASSERT_TRUE(engine::setTapeConfig({cacheFolder(), 0, 0}));
  EXPECT_TRUE(secondTape->closed());
  EXPECT_FALSE(engine::tapeCurrent());
  const engine::Handle untaped = play("/icy/sine1k.mp3?metaint=8000");
  EXPECT_FALSE(engine::channelGetTape(untaped));
  engine::streamFree(untaped);
  EXPECT_FALSE(engine::setTapeConfig({cacheFolder(), tape::kMaxMinutes + 1, 0}));
  EXPECT_EQ(engine::errorGetCode(), engine::ErrorCode::BadParameter);

  QTemporaryDir otherCache;
  const fs::path leftover = fs::path(otherCache.path().toStdString()) / "tape-999999999" / "0";
  fs::create_directories(leftover);
  std::ofstream(leftover / "0.seg") << "audio of a player that crashed";
  ASSERT_TRUE(engine::setTapeConfig({otherCache.path().toStdString(), 30, 0}));
  EXPECT_FALSE(fs::exists(leftover.parent_path()));
  const engine::Handle last = play("/icy/sine1k.mp3?metaint=8000");
  ASSERT_NE(last, 0u);
  const fs::path lastFolder = engine::tapeCurrent()->folder();
  EXPECT_TRUE(fs::exists(lastFolder));
  engine::streamFree(last);
  ASSERT_TRUE(engine::release());
  m_session.ok = false;
  EXPECT_FALSE(fs::exists(lastFolder.parent_path()));
}

}  // namespace
