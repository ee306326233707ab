#include "tape.h"
#include "tape_folder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace tape = qv::engine::tape;
namespace fs = std::filesystem;

//! Byte i of the test stream: a pattern whose period (251, prime) never lines up with a segment.
std::uint8_t patternByte(std::uint64_t offset) {
  return static_cast<std::uint8_t>(offset % 251);
}

void appendPattern(tape::Tape& tape, std::uint64_t count, std::size_t chunk) {
  std::vector<std::uint8_t> bytes(chunk);
  for (std::uint64_t done = 0; done < count;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, count - done));
    const std::uint64_t from = tape.appendedBytes();
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = patternByte(from + i);
    }
    tape.append(bytes.data(), size);
    done += size;
  }
}

std::uint64_t bytesInFolder(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    total += entry.file_size();
  }
  return total;
}

//! Reads from the cursor until `until` (or 2 s without data); every status met is counted.
struct ReadBack {
  std::vector<std::uint8_t> bytes;
  int dropped = 0;
  int gaps = 0;
  bool ended = false;
};
ReadBack readUntil(tape::TapeCursor& cursor, std::uint64_t until) {
  ReadBack result;
  std::uint8_t buffer[3000];  // not a divisor of any segment size used here
  for (int round = 0; round < 100000 && cursor.position() < until; ++round) {
    std::size_t got = 0;
    switch (cursor.read(buffer, sizeof buffer, got, 2000ms)) {
      case tape::TapeCursor::Status::Data:
        result.bytes.insert(result.bytes.end(), buffer, buffer + got);
        break;
      case tape::TapeCursor::Status::Dropped:
        ++result.dropped;
        break;
      case tape::TapeCursor::Status::Gap:
        ++result.gaps;
        break;
      case tape::TapeCursor::Status::Ended:
        result.ended = true;
        return result;
      case tape::TapeCursor::Status::TimedOut:
        return result;
    }
  }
  return result;
}

bool matchesPattern(const std::vector<std::uint8_t>& bytes, std::uint64_t from) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != patternByte(from + i)) {
      return false;
    }
  }
  return true;
}

class TapeTest : public ::testing::Test {
 protected:
  fs::path folder() const { return fs::path(m_dir.path().toStdString()) / "tape-test"; }
  std::shared_ptr<tape::Tape> make(const tape::TapeLimits& limits, tape::StopWatch watch = {}) {
    std::string error;
    auto made = tape::Tape::create(folder(), limits, std::move(watch), &error);
    EXPECT_TRUE(made) << error;
    return made;
  }
  QTemporaryDir m_dir;
};

// However the stream is cut into appends and the tape into segments, the disk never holds more than
// the byte bound, and what is on it is the newest bytes, exactly, from the tape's start to its end.
TEST_F(TapeTest, ByteBoundHoldsAndTheNewestBytesReadBackExactly) {
  struct Case {
    std::uint64_t maxBytes;
    std::uint64_t segmentBytes;
    std::size_t chunk;
    std::uint64_t total;
  };
  const Case cases[] = {
      {64 * 1024, 8 * 1024, 4096, 1024 * 1024},
      {64 * 1024, 8 * 1024, 5000, 1024 * 1024},  // appends straddle segments
      {64 * 1024, 0, 70 * 1024, 700 * 1024},     // an append larger than the whole tape
      {10 * 1000, 1000, 333, 100 * 1000},        // many small segments
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "max " << c.maxBytes << " segment " << c.segmentBytes << " chunk " << c.chunk);
    tape::TapeLimits limits;
    limits.maxBytes = c.maxBytes;
    limits.segmentBytes = c.segmentBytes;
    limits.queueBytes = 4 * 1024 * 1024;
    auto made = make(limits);
    ASSERT_TRUE(made);
    appendPattern(*made, c.total, c.chunk);
    ASSERT_TRUE(made->waitWritten(5s));
    EXPECT_LE(made->bytesOnDisk(), c.maxBytes);
    EXPECT_LE(bytesInFolder(folder()), c.maxBytes);
    EXPECT_EQ(made->endOffset(), c.total);
    // Whole segments go: what is left is at least the bound less one segment.
    const std::uint64_t segment = c.segmentBytes ? c.segmentBytes : c.maxBytes / 8;
    EXPECT_GE(made->bytesOnDisk() + segment, c.maxBytes);
    const std::uint64_t start = made->startOffset();
    EXPECT_EQ(made->endOffset() - start, made->bytesOnDisk());
    auto cursor = made->openCursor(0);
    EXPECT_EQ(cursor->position(), start);
    const ReadBack back = readUntil(*cursor, c.total);
    EXPECT_EQ(back.bytes.size(), c.total - start);
    EXPECT_TRUE(matchesPattern(back.bytes, start));
    made->close();
    EXPECT_FALSE(fs::exists(folder()));
  }
}

// One "second" of stream time per 1000 bytes: the tape keeps the last maxDuration, plus no more than
// the segment it began in, and drops nothing while under it.
TEST_F(TapeTest, TimeBoundKeepsTheLastMinutesByStreamTime) {
  tape::TapeLimits limits;
  limits.maxDuration = 20s;
  limits.maxBytes = 10 * 1024 * 1024;
  limits.segmentBytes = 2000;  // two seconds a segment
  auto made = make(limits);
  ASSERT_TRUE(made);
  for (int second = 0; second < 100; ++second) {
    made->markTime(static_cast<std::uint64_t>(second) * 1000, second * 1000);
    appendPattern(*made, 1000, 1000);
  }
  ASSERT_TRUE(made->waitWritten(5s));
  const std::optional<std::int64_t> startMs = made->timeAt(made->startOffset());
  ASSERT_TRUE(startMs.has_value());
  const std::int64_t newestMs = 99 * 1000;
  EXPECT_GE(newestMs - *startMs, 20000);         // the whole window is there
  EXPECT_LE(newestMs - *startMs, 20000 + 2000);  // and at most one segment more
  EXPECT_EQ(made->timeMarks().front().offset, made->startOffset());
  EXPECT_EQ(made->timeAt(made->startOffset() + 1500), *startMs + 1000);
}

TEST_F(TapeTest, MarksKeepOrderDropRepeatsAndKeepTheTitleInForce) {
  tape::TapeLimits limits;
  limits.maxBytes = 4000;
  limits.segmentBytes = 1000;
  auto made = make(limits);
  ASSERT_TRUE(made);
  made->markTitle(0, "A - One");
  made->markTitle(2500, "A - Two");  // told by the network ahead of the decoder's bytes
  made->markTitle(2600, "A - Two");  // a repeat is no change
  made->markDiscontinuity(1500);
  made->markTitle(3000, "B - Three");
  const std::vector<tape::Mark> before = made->marks();
  const std::vector<tape::Mark> expected{{tape::MarkKind::Title, 0, "A - One"},
                                         {tape::MarkKind::Discontinuity, 1500, ""},
                                         {tape::MarkKind::Title, 2500, "A - Two"},
                                         {tape::MarkKind::Title, 3000, "B - Three"}};
  EXPECT_EQ(before, expected);
  EXPECT_EQ(made->titleAt(2499)->title, "A - One");
  EXPECT_EQ(made->titleAt(2500)->title, "A - Two");

  // 6000 bytes through a 4000-byte tape: it starts at 2000, where "A - One" is still heard.
  appendPattern(*made, 6000, 500);
  ASSERT_TRUE(made->waitWritten(5s));
  ASSERT_EQ(made->startOffset(), 2000u);
  const std::vector<tape::Mark> after = made->marks();
  const std::vector<tape::Mark> kept{{tape::MarkKind::Title, 0, "A - One"},
                                     {tape::MarkKind::Title, 2500, "A - Two"},
                                     {tape::MarkKind::Title, 3000, "B - Three"}};
  EXPECT_EQ(after, kept);
}

// A cursor that falls behind the tape's start is told once and goes on from the oldest byte; one
// that reaches the end waits for more (live) and reads it as it comes.
TEST_F(TapeTest, CursorSurvivesDroppedSegmentsAndFollowsLive) {
  tape::TapeLimits limits;
  limits.maxBytes = 8000;
  limits.segmentBytes = 1000;
  auto made = make(limits);
  ASSERT_TRUE(made);
  appendPattern(*made, 4000, 1000);
  ASSERT_TRUE(made->waitWritten(5s));
  auto cursor = made->openCursor(0);
  std::uint8_t buffer[1500];
  std::size_t got = 0;
  ASSERT_EQ(cursor->read(buffer, sizeof buffer, got, 1s), tape::TapeCursor::Status::Data);
  ASSERT_EQ(got, 1000u);  // a read stays in its segment
  EXPECT_TRUE(matchesPattern({buffer, buffer + got}, 0));

  appendPattern(*made, 20000, 1000);  // the cursor's segment and many after it go
  ASSERT_TRUE(made->waitWritten(5s));
  ASSERT_EQ(cursor->read(buffer, sizeof buffer, got, 1s), tape::TapeCursor::Status::Dropped);
  EXPECT_EQ(cursor->position(), made->startOffset());
  const ReadBack caughtUp = readUntil(*cursor, 24000);
  EXPECT_EQ(caughtUp.dropped, 0);
  EXPECT_TRUE(matchesPattern(caughtUp.bytes, 24000 - caughtUp.bytes.size()));
  EXPECT_EQ(cursor->position(), 24000u);

  EXPECT_EQ(cursor->read(buffer, sizeof buffer, got, 50ms), tape::TapeCursor::Status::TimedOut);
  std::thread producer([&] {
    std::this_thread::sleep_for(100ms);
    appendPattern(*made, 700, 700);
  });
  const auto status = cursor->read(buffer, sizeof buffer, got, 3s);
  producer.join();
  ASSERT_EQ(status, tape::TapeCursor::Status::Data);
  EXPECT_EQ(got, 700u);
  EXPECT_TRUE(matchesPattern({buffer, buffer + got}, 24000));

  made->close();
  EXPECT_EQ(cursor->read(buffer, sizeof buffer, got, 1s), tape::TapeCursor::Status::Ended);
}

// More than the queue holds is dropped, never waited for: the tape marks the hole, goes on after it,
// and a cursor steps over it.
TEST_F(TapeTest, OverflowingTheQueueLeavesAMarkedGap) {
  tape::TapeLimits limits;
  limits.queueBytes = 4096;
  auto made = make(limits);
  ASSERT_TRUE(made);
  appendPattern(*made, 1000, 1000);
  appendPattern(*made, 8000, 8000);  // larger than the whole queue: dropped
  appendPattern(*made, 1000, 1000);
  ASSERT_TRUE(made->waitWritten(5s));
  EXPECT_EQ(made->appendedBytes(), 10000u);
  EXPECT_EQ(made->bytesOnDisk(), 2000u);
  const std::vector<tape::Mark> expected{{tape::MarkKind::Gap, 9000, ""}};
  EXPECT_EQ(made->marks(), expected);
  auto cursor = made->openCursor(0);
  const ReadBack back = readUntil(*cursor, 10000);
  EXPECT_EQ(back.gaps, 1);
  ASSERT_EQ(back.bytes.size(), 2000u);
  EXPECT_TRUE(matchesPattern({back.bytes.begin(), back.bytes.begin() + 1000}, 0));
  EXPECT_TRUE(matchesPattern({back.bytes.begin() + 1000, back.bytes.end()}, 9000));
}

TEST_F(TapeTest, LeftoversOfProcessesThatAreGoneAreRemoved) {
  const fs::path base(m_dir.path().toStdString());
  const fs::path own = tape::processFolder(base);
  const fs::path dead = base / "tape-999999999";  // above any pid_max
  const fs::path init = base / "tape-1";          // always running
  const fs::path notOurs = base / "tape-notes";
  for (const fs::path& folder : {own, dead, init, notOurs}) {
    fs::create_directories(folder / "0");
    std::ofstream(folder / "0" / "0.seg") << "bytes";
  }
  std::ofstream(base / "tape-12345678") << "a file, not a tape folder";
  EXPECT_EQ(tape::removeLeftovers(base), 1u);
  EXPECT_FALSE(fs::exists(dead));
  for (const fs::path& kept : {own, init, notOurs, base / "tape-12345678"}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
}

}  // namespace
