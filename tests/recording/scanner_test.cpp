// The scanners on the audio fixtures: the same units whatever the chunks, every byte once, the
// frames a demuxer finds, and junk between frames.
#include "boundary_scanner.h"
#include "container.h"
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
  // ADTS and FLAC frames are the demuxer's packets one for one; the MP3 demuxer keeps the first
  // frame (the encoder's Info frame) to itself.
  const std::tuple<std::string, Container, int> rows[] = {
      {"sine1k.aac", Container::Adts, 0}, {"sine1k.flac", Container::Flac, 0}, {"sine1k.mp3", Container::Mp3, 1}};
  for (const auto& [file, container, extra] : rows) {
    const std::vector<SeenUnit> units = scanInChunks(container, readFile(fixture(file)), 4096);
    EXPECT_EQ(static_cast<int>(countOf(units, UnitKind::Audio)), demuxedPackets(file) + extra) << file;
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
