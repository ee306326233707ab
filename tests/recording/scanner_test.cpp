// The scanners on the audio fixtures: the same units whatever the chunks, every byte once, the
// frames a demuxer finds, and junk between frames.
#include "boundary_scanner.h"
#include "container.h"
#include "header_collector.h"
#include "media_check.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace qv::recording {
namespace {

using test::fixture;
using test::readFile;

struct SeenUnit {
  std::uint64_t offset;
  std::size_t size;
  UnitKind kind;
  bool cutAllowed;
  bool startsStream;
  bool operator==(const SeenUnit&) const = default;
};

std::vector<SeenUnit> scanInChunks(Container container, const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
  std::vector<SeenUnit> units;
  const auto sink = [&units](const Unit& unit) {
    // Junk is reported as soon as it is known, so chunks may split a run of it: runs are compared.
    if (unit.kind == UnitKind::Junk && !units.empty() && units.back().kind == UnitKind::Junk) {
      units.back().size += unit.size;
      return;
    }
    units.push_back({unit.offset, unit.size, unit.kind, unit.cutAllowed, unit.startsStream});
  };
  const auto scanner = BoundaryScanner::create(container);
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    scanner->feed(bytes.data() + at, std::min(chunk, bytes.size() - at), sink);
  }
  scanner->finish(sink);
  return units;
}

std::size_t countOf(const std::vector<SeenUnit>& units, UnitKind kind) {
  return static_cast<std::size_t>(
      std::count_if(units.begin(), units.end(), [kind](const SeenUnit& unit) { return unit.kind == kind; }));
}

int demuxedPackets(const std::string& name) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, fixture(name).c_str(), nullptr, nullptr) < 0) {
    return -1;
  }
  AVPacket* packet = av_packet_alloc();
  int packets = 0;
  while (av_read_frame(format, packet) >= 0) {
    ++packets;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return packets;
}

struct FixtureCase {
  std::string name;
  std::string file;
  Container container;
};

class ScannerOnFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ScannerOnFixture, SameUnitsForEveryChunkSizeAndEveryByteOnce) {
  const FixtureCase& row = GetParam();
  const std::vector<std::uint8_t> bytes = readFile(fixture(row.file));
  ASSERT_GT(bytes.size(), 10000u);
  EXPECT_EQ(detectContainer(bytes.data(), std::min<std::size_t>(bytes.size(), 8192)), row.container);

  const std::vector<SeenUnit> whole = scanInChunks(row.container, bytes, bytes.size());
  // Every byte in exactly one unit, in order, and no junk in a clean file.
  std::uint64_t next = 0;
  for (const SeenUnit& unit : whole) {
    ASSERT_EQ(unit.offset, next);
    next += unit.size;
  }
  EXPECT_EQ(next, bytes.size());
  EXPECT_GE(countOf(whole, UnitKind::Audio), 5u);  // an Ogg page holds about a second
  EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](const SeenUnit& unit) { return unit.cutAllowed; }));
  if (row.container != Container::Mp3) {  // an MP3 file starts with its ID3 tag
    EXPECT_EQ(countOf(whole, UnitKind::Junk), 0u);
  }

  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{187}, std::size_t{189},
                                  std::size_t{1000}, std::size_t{4096}}) {
    EXPECT_EQ(scanInChunks(row.container, bytes, chunk), whole) << "chunks of " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ScannerOnFixture,
                         ::testing::Values(FixtureCase{"mp3", "sine1k.mp3", Container::Mp3},
                                           FixtureCase{"mp3_mono", "sine1k_mono.mp3", Container::Mp3},
                                           FixtureCase{"adts", "sine1k.aac", Container::Adts},
                                           FixtureCase{"ts", "sine1k_aac.ts", Container::MpegTs},
                                           FixtureCase{"vorbis", "sine1k.ogg", Container::OggVorbis},
                                           FixtureCase{"opus", "sine1k.opus", Container::OggOpus},
                                           FixtureCase{"flac", "sine1k.flac", Container::Flac}),
                         [](const auto& row) { return row.param.name; });

TEST(Scanner, FindsTheFramesTheDemuxerFinds) {
  // The frames are the demuxer's packets one for one; like the demuxer, the MP3 scanner keeps the
  // encoder's Info frame, which tells the whole file's length, out of the audio.
  const std::pair<std::string, Container> rows[] = {{"sine1k.aac", Container::Adts},
                                                    {"sine1k.flac", Container::Flac},
                                                    {"sine1k.mp3", Container::Mp3},
                                                    {"sine1k_mono.mp3", Container::Mp3}};
  for (const auto& [file, container] : rows) {
    const std::vector<SeenUnit> units = scanInChunks(container, readFile(fixture(file)), 4096);
    EXPECT_EQ(static_cast<int>(countOf(units, UnitKind::Audio)), demuxedPackets(file)) << file;
  }
}

TEST(Scanner, OggHeaderPagesAndChainedStreams) {
  const std::vector<std::uint8_t> bytes = readFile(fixture("chained.ogg"));
  const std::vector<SeenUnit> units = scanInChunks(Container::OggVorbis, bytes, 777);
  std::vector<std::size_t> streamStarts;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].startsStream) {
      streamStarts.push_back(i);
    }
  }
  ASSERT_EQ(streamStarts.size(), 2u);
  for (const std::size_t start : streamStarts) {
    // Identification, comment and setup header: the BOS page and at least one more header page,
    // then audio; no audio page between them.
    EXPECT_EQ(units[start].kind, UnitKind::Header);
    EXPECT_EQ(units[start + 1].kind, UnitKind::Header);
    std::size_t audio = start;
    while (units[audio].kind == UnitKind::Header) {
      ++audio;
    }
    EXPECT_EQ(units[audio].kind, UnitKind::Audio);
    EXPECT_LE(audio - start, 3u);
  }
}

TEST(Scanner, JunkAndBrokenFramesBetweenFramesAreReportedAsJunk) {
  // A frame cut in half, then noise with false sync bytes, inserted between two MP3 frames and
  // between two Ogg pages: the units around them stay, the inserted bytes come out as junk.
  std::vector<std::uint8_t> noise;
  for (int i = 0; i < 3000; ++i) {
    noise.push_back(i % 7 == 0 ? 0xFF : static_cast<std::uint8_t>((i * 37) ^ (i >> 3)));
  }
  for (const auto& [file, container] : {std::pair{std::string("sine1k.mp3"), Container::Mp3},
                                        std::pair{std::string("sine1k.ogg"), Container::OggVorbis},
                                        std::pair{std::string("sine1k.aac"), Container::Adts}}) {
    const std::vector<std::uint8_t> clean = readFile(fixture(file));
    const std::vector<SeenUnit> units = scanInChunks(container, clean, clean.size());
    const SeenUnit& cutAt = units[units.size() / 2];
    std::vector<std::uint8_t> damaged(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(cutAt.offset));
    const std::size_t half = cutAt.size / 2;
    damaged.insert(damaged.end(), clean.begin() + static_cast<std::ptrdiff_t>(cutAt.offset),
                   clean.begin() + static_cast<std::ptrdiff_t>(cutAt.offset + half));
    damaged.insert(damaged.end(), noise.begin(), noise.end());
    damaged.insert(damaged.end(), clean.begin() + static_cast<std::ptrdiff_t>(cutAt.offset), clean.end());
    const std::vector<SeenUnit> seen = scanInChunks(container, damaged, 1000);

    std::uint64_t total = 0;
    std::size_t junkAfterCut = 0;
    for (const SeenUnit& unit : seen) {
      total += unit.size;
      if (unit.kind == UnitKind::Junk && unit.offset >= cutAt.offset) {
        junkAfterCut += unit.size;
        EXPECT_FALSE(unit.cutAllowed);
      }
    }
    EXPECT_EQ(total, damaged.size()) << file;
    EXPECT_EQ(junkAfterCut, half + noise.size()) << file;
    EXPECT_EQ(countOf(seen, UnitKind::Audio), countOf(units, UnitKind::Audio)) << file;
  }
}

TEST(Scanner, TheLastFrameBeforeAnId3v1TagIsAFrame) {
  std::vector<std::uint8_t> bytes = readFile(fixture("sine1k.mp3"));
  const std::size_t frames = countOf(scanInChunks(Container::Mp3, bytes, 4096), UnitKind::Audio);
  const std::string tag = "TAG" + std::string(125, ' ');
  bytes.insert(bytes.end(), tag.begin(), tag.end());
  const std::vector<SeenUnit> units = scanInChunks(Container::Mp3, bytes, 4096);
  EXPECT_EQ(countOf(units, UnitKind::Audio), frames);
  EXPECT_EQ(units.back().kind, UnitKind::Junk);
  EXPECT_EQ(units.back().size, tag.size());
}

TEST(Scanner, DetectsTheContainerFromBytesOrContentType) {
  const std::uint8_t text[] = "Just some text, no audio at all";
  EXPECT_EQ(detectContainer(text, sizeof text), Container::Unknown);
  EXPECT_EQ(detectContainer(text, sizeof text, "audio/mpeg"), Container::Mp3);
  EXPECT_EQ(detectContainer(text, sizeof text, "audio/aacp; charset=x"), Container::Adts);
  EXPECT_EQ(detectContainer(nullptr, 0, "video/MP2T"), Container::MpegTs);
  // A station joined in mid-frame: the first whole frames decide.
  const std::vector<std::uint8_t> mp3 = readFile(fixture("sine1k.mp3"));
  EXPECT_EQ(detectContainer(mp3.data() + 5001, 8192), Container::Mp3);
  const std::vector<std::uint8_t> aac = readFile(fixture("sine1k.aac"));
  EXPECT_EQ(detectContainer(aac.data() + 5001, 8192), Container::Adts);
  const std::vector<std::uint8_t> flacInOgg = {'O', 'g', 'g', 'S', 0, 2};
  EXPECT_EQ(detectContainer(flacInOgg.data(), flacInOgg.size()), Container::Unknown);
}

}  // namespace
}  // namespace qv::recording

namespace qv::recording {
namespace {

// Feeds every unit of a fixture to a collector, calling `check` after each one.
template <class Check>
void collect(const std::string& file, Container container, HeaderCollector& headers, Check check) {
  const std::vector<std::uint8_t> bytes = readFile(fixture(file));
  const auto scanner = BoundaryScanner::create(container);
  const UnitSink sink = [&](const Unit& unit) {
    headers.add(unit);
    check(unit);
  };
  scanner->feed(bytes.data(), bytes.size(), sink);
  scanner->finish(sink);
}

TEST(HeaderCollector, KeepsWhatAFileNeedsInFront) {
  // TS: the PAT and the PMT, from the first PMT on, whichever of them came last.
  HeaderCollector ts(Container::MpegTs);
  bool sawPmt = false;
  collect("sine1k_aac.ts", Container::MpegTs, ts, [&](const Unit& unit) {
    sawPmt = sawPmt || (unit.kind == UnitKind::Header && unit.serial != 0);
    if (sawPmt) {
      ASSERT_EQ(ts.headers().size(), 2u);
      EXPECT_EQ(ts.headers()[0][1] & 0x1F, 0);  // PID 0
      EXPECT_EQ(ts.headers()[0][2], 0);
      EXPECT_NE((ts.headers()[1][1] & 0x1F) << 8 | ts.headers()[1][2], 0);
    }
  });
  EXPECT_TRUE(sawPmt);

  // Chained Ogg: the newest logical stream's three header pages or fewer, its first page first.
  HeaderCollector ogg(Container::OggVorbis);
  collect("chained.ogg", Container::OggVorbis, ogg, [](const Unit&) {});
  ASSERT_FALSE(ogg.empty());
  EXPECT_LE(ogg.headers().size(), 3u);
  EXPECT_EQ(ogg.headers().front()[5] & 0x02, 0x02);  // beginning of stream
  const std::string second(ogg.headers().front().begin() + 14, ogg.headers().front().begin() + 18);
  const std::vector<std::uint8_t> chained = readFile(fixture("chained.ogg"));
  EXPECT_NE(std::string(chained.begin() + 14, chained.begin() + 18), second) << "still the first stream's";

  // FLAC: the metadata, its whole-stream length and checksum marked unknown.
  HeaderCollector flac(Container::Flac);
  collect("sine1k.flac", Container::Flac, flac, [](const Unit&) {});
  ASSERT_EQ(flac.headers().size(), 1u);
  const std::vector<std::uint8_t>& metadata = flac.headers().front();
  ASSERT_GT(metadata.size(), 42u);
  EXPECT_EQ(std::string(metadata.begin(), metadata.begin() + 4), "fLaC");
  EXPECT_EQ(metadata[8 + 13] & 0x0F, 0);
  EXPECT_TRUE(std::all_of(metadata.begin() + 8 + 14, metadata.begin() + 8 + 34, [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace qv::recording
