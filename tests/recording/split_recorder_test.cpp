// Whole recordings of the fixtures: one file per title, each decodable from its first frame and
// tagged, nothing lost or doubled between files, and the same files whatever the chunks.
#include "split_recorder.h"
#include "boundary_scanner.h"
#include "frame_headers.h"
#include "media_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::recording {
namespace {

using test::decodeFirstPackets;
using test::fixture;
using test::readFile;
using test::readTags;
using test::ScratchFolder;

// 2026-03-04 05:06:07 local time: the names and date tags do not depend on the day of the run.
std::time_t fixedClock() {
  std::tm local{};
  local.tm_year = 126;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

struct Mark {
  std::uint64_t atByte;
  std::string title;
};

struct Recording {
  std::vector<RecordedFile> files;
  std::vector<std::string> errors;
  bool ended = false;
};

RecorderOptions optionsFor(const ScratchFolder& folder, Container container) {
  RecorderOptions options;
  options.folder = folder.path();
  options.container = container;
  options.station = "Radio Test";
  options.stationLink = "http://127.0.0.1/live";
  options.initialTitle = "Artist Zero - Song Zero";
  options.clock = fixedClock;
  return options;
}

// Feeds `bytes` from `from` in chunks, telling each mark before the chunk that reaches it.
Recording record(RecorderOptions options, const std::vector<std::uint8_t>& bytes, std::vector<Mark> marks,
                 std::size_t chunk) {
  Recording result;
  const std::uint64_t streamOffset = options.firstByteOffset;  // of bytes[0]
  SplitRecorder recorder(
      std::move(options), [&](const RecordedFile& file) { result.files.push_back(file); },
      [&](const RecordingError& error) { result.errors.push_back(error.message); });
  std::size_t nextMark = 0;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::size_t size = std::min(chunk, bytes.size() - at);
    while (nextMark < marks.size() && marks[nextMark].atByte < streamOffset + at + size) {
      recorder.titleChanged(marks[nextMark].title, marks[nextMark].atByte);
      ++nextMark;
    }
    recorder.append(bytes.data() + at, size);
  }
  recorder.finish();
  result.ended = recorder.ended();
  return result;
}

std::vector<Unit> unitsOf(Container container, const std::vector<std::uint8_t>& bytes) {
  std::vector<Unit> units;
  const auto scanner = BoundaryScanner::create(container);
  const auto sink = [&units](const Unit& unit) {
    Unit copy = unit;
    copy.data = nullptr;  // only valid during the call
    units.push_back(copy);
  };
  scanner->feed(bytes.data(), bytes.size(), sink);
  scanner->finish(sink);
  return units;
}

// Where a cut for a mark at `atByte` belongs: the first unit at or after it where a file may start.
std::uint64_t cutFor(const std::vector<Unit>& units, std::uint64_t atByte) {
  for (const Unit& unit : units) {
    if (unit.cutAllowed && unit.offset >= atByte) {
      return unit.offset;
    }
  }
  return units.empty() ? 0 : units.back().offset + units.back().size;
}

// The bytes of the audio itself: a file less its tag (MP3) or its header pages (Ogg).
std::uint64_t audioBytes(Container container, const std::vector<std::uint8_t>& bytes) {
  std::uint64_t total = 0;
  for (const Unit& unit : unitsOf(container, bytes)) {
    if (unit.kind == UnitKind::Audio) {
      total += unit.size;
    }
  }
  return total;
}

struct FormatCase {
  std::string name;
  std::string file;
  Container container;
  std::string extension;
  std::string codec;
  bool bytesKept;  //!< not remuxed: the audio bytes in the files are the stream's own
};

class RecordingOfFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RecordingOfFormat, OneDecodableTaggedFilePerTitle) {
  const FormatCase& row = GetParam();
  const std::vector<std::uint8_t> bytes = readFile(fixture(row.file));
  ScratchFolder folder;
  const std::uint64_t third = bytes.size() / 3;
  const std::vector<Unit> units = unitsOf(row.container, bytes);
  const Recording recording = record(optionsFor(folder, row.container), bytes,
                                     {{third, "Artist One - Song One"}, {2 * third, "  Song Two  "}}, 4096);
  ASSERT_TRUE(recording.errors.empty()) << recording.errors.front();
  ASSERT_EQ(recording.files.size(), 3u);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"Radio Test - Artist One - Song One" + row.extension,
                                                      "Radio Test - Artist Zero - Song Zero" + row.extension,
                                                      "Radio Test - Song Two" + row.extension}));

  const char* titles[] = {"Song Zero", "Song One", "Song Two"};
  const char* artists[] = {"Artist Zero", "Artist One", ""};
  for (std::size_t i = 0; i < recording.files.size(); ++i) {
    const RecordedFile& file = recording.files[i];
    SCOPED_TRACE(file.path.filename().string());
    // Each song's span follows the one before; each cut is at the first place after its mark.
    if (i > 0) {
      EXPECT_EQ(file.firstByte, recording.files[i - 1].endByte);
      EXPECT_EQ(file.firstByte, cutFor(units, i * third));
    }
    const test::DecodeCheck decoded = decodeFirstPackets(file.path);
    EXPECT_TRUE(decoded.opened);
    EXPECT_EQ(decoded.codec, row.codec);
    EXPECT_GE(decoded.frames, 10);
    EXPECT_EQ(decoded.errors, 0) << decoded.firstError;
    // About a third of the 8 s fixture (an Ogg page holds about a second): the file tells its own
    // length, not the whole stream's or where it ended on the air.
    EXPECT_GT(decoded.seconds, 1.5);
    EXPECT_LT(decoded.seconds, 4.0);

    const test::TagCheck tags = readTags(file.path);
    EXPECT_TRUE(tags.read);
    if (row.extension == ".mp3") {
      const std::vector<std::uint8_t> head = readFile(file.path);
      ASSERT_GE(head.size(), 4u);
      EXPECT_EQ(std::string(head.begin(), head.begin() + 4), std::string("ID3\x04", 4));  // ID3v2.4
    }
    EXPECT_EQ(tags.title, titles[i]);
    EXPECT_EQ(tags.artist, artists[i]);
    EXPECT_EQ(tags.album, "Radio Test");
    EXPECT_EQ(tags.comment, "Radio Test <http://127.0.0.1/live>");
    EXPECT_EQ(tags.date, "2026-03-04");
  }
  EXPECT_EQ(recording.files.back().endByte, bytes.size());

  if (row.bytesKept) {
    // Nothing lost or doubled: the files hold the stream's audio bytes exactly once.
    std::uint64_t inFiles = 0;
    for (const RecordedFile& file : recording.files) {
      inFiles += audioBytes(row.container, readFile(file.path));
    }
    EXPECT_EQ(inFiles, audioBytes(row.container, bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingOfFormat,
                         ::testing::Values(FormatCase{"mp3", "sine1k.mp3", Container::Mp3, ".mp3", "mp3float", true},
                                           FormatCase{"vorbis", "sine1k.ogg", Container::OggVorbis, ".ogg", "vorbis",
                                                      true},
                                           FormatCase{"opus", "sine1k.opus", Container::OggOpus, ".opus", "opus", true},
                                           FormatCase{"adts", "sine1k.aac", Container::Adts, ".m4a", "aac", false},
                                           FormatCase{"ts", "sine1k_aac.ts", Container::MpegTs, ".m4a", "aac", false},
                                           FormatCase{"flac", "sine1k.flac", Container::Flac, ".flac", "flac", false}),
                         [](const auto& row) { return row.param.name; });

TEST(SplitRecorder, SameFilesWhateverTheChunks) {
  for (const auto& [file, container] : {std::pair{std::string("sine1k.mp3"), Container::Mp3},
                                        std::pair{std::string("sine1k.ogg"), Container::OggVorbis},
                                        std::pair{std::string("sine1k_aac.ts"), Container::MpegTs}}) {
    const std::vector<std::uint8_t> bytes = readFile(fixture(file));
    const std::vector<Mark> marks = {{bytes.size() / 2 + 17, "A - B"}};
    std::vector<std::vector<std::uint8_t>> reference;
    for (const std::size_t chunk :
         {bytes.size(), std::size_t{1}, std::size_t{3}, std::size_t{188}, std::size_t{5000}}) {
      ScratchFolder folder;
      const Recording recording = record(optionsFor(folder, container), bytes, marks, chunk);
      ASSERT_EQ(recording.files.size(), 2u) << file << " in chunks of " << chunk;
      std::vector<std::vector<std::uint8_t>> contents;
      for (const RecordedFile& recorded : recording.files) {
        contents.push_back(readFile(recorded.path));
      }
      if (reference.empty()) {
        reference = contents;
      } else {
        EXPECT_TRUE(contents == reference) << file << " in chunks of " << chunk;
      }
    }
  }
}

TEST(SplitRecorder, NoFileStartsWithABrokenFrame) {
  // Half a frame and a false sync where the title changes: the next file starts at the next
  // whole frame, and the broken bytes stay with the song before.
  const std::vector<std::uint8_t> clean = readFile(fixture("sine1k.mp3"));
  const std::vector<Unit> units = unitsOf(Container::Mp3, clean);
  const Unit& middle = units[units.size() / 2];
  std::vector<std::uint8_t> bytes(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(middle.offset));
  bytes.insert(bytes.end(), clean.begin() + static_cast<std::ptrdiff_t>(middle.offset),
               clean.begin() + static_cast<std::ptrdiff_t>(middle.offset + middle.size / 2));
  bytes.insert(bytes.end(), {0xFF, 0xFB, 0x90, 0x00, 0x12});
  const std::uint64_t resumes = bytes.size();
  bytes.insert(bytes.end(), clean.begin() + static_cast<std::ptrdiff_t>(middle.offset), clean.end());

  ScratchFolder folder;
  const Recording recording = record(optionsFor(folder, Container::Mp3), bytes, {{middle.offset, "X - Y"}}, 999);
  ASSERT_EQ(recording.files.size(), 2u);
  EXPECT_EQ(recording.files[1].firstByte, resumes);
  const std::vector<std::uint8_t> second = readFile(recording.files[1].path);
  const std::size_t tag = id3v2TagSize(second.data()).value_or(0);
  ASSERT_GT(second.size(), tag + 4);
  EXPECT_TRUE(parseMpegAudioHeader(second.data() + tag).has_value());
  EXPECT_EQ(decodeFirstPackets(recording.files[1].path).errors, 0);
}

TEST(SplitRecorder, DropsThePartialFirstSongWhenAsked) {
  const std::vector<std::uint8_t> bytes = readFile(fixture("sine1k.ogg"));
  ScratchFolder folder;
  RecorderOptions options = optionsFor(folder, Container::OggVorbis);
  options.dropPartialFirst = true;
  options.firstByteOffset = 5000;
  // A title that began before the recording names the partial song; it stays dropped.
  const Recording recording =
      record(options, bytes, {{100, "Earlier - Song"}, {5000 + bytes.size() / 2, "Whole - Song"}}, 4096);
  ASSERT_EQ(recording.files.size(), 1u);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"Radio Test - Whole - Song.ogg"});
  // Its header pages were learned from the dropped part.
  EXPECT_EQ(decodeFirstPackets(recording.files[0].path).errors, 0);
  EXPECT_EQ(readTags(recording.files[0].path).title, "Song");

  // Without the option that song is kept under the title it had.
  ScratchFolder keptFolder;
  options.folder = keptFolder.path();
  options.dropPartialFirst = false;
  const Recording kept =
      record(options, bytes, {{100, "Earlier - Song"}, {5000 + bytes.size() / 2, "Whole - Song"}}, 4096);
  EXPECT_EQ(keptFolder.names(),
            (std::vector<std::string>{"Radio Test - Earlier - Song.ogg", "Radio Test - Whole - Song.ogg"}));
}

TEST(SplitRecorder, KeepsOneSongFromEarlierBytesAndEndsAtTheNextTitle) {
  for (const auto& [file, container] : {std::pair{std::string("sine1k.ogg"), Container::OggVorbis},
                                        std::pair{std::string("sine1k.opus"), Container::OggOpus},
                                        std::pair{std::string("sine1k.mp3"), Container::Mp3}}) {
    const std::vector<std::uint8_t> bytes = readFile(fixture(file));
    ScratchFolder folder;
    RecorderOptions options = optionsFor(folder, container);
    // The song began at 40 % (in mid-page); the tape hands over the bytes from there.
    const std::uint64_t start = bytes.size() * 2 / 5 + 11;
    options.singleSong = true;
    options.firstByteOffset = start;
    options.initialTitle = "Kept - Song";
    std::vector<RecordedFile> files;
    int errors = 0;
    SplitRecorder recorder(
        options, [&](const RecordedFile& recorded) { files.push_back(recorded); },
        [&](const RecordingError&) { ++errors; });
    recorder.learnHeaders(bytes.data(), std::min<std::size_t>(bytes.size(), 16384));
    recorder.titleChanged("Kept - Song", start);  // its own start: no change
    const std::uint64_t end = bytes.size() * 4 / 5;
    recorder.titleChanged("Next - Song", end);
    recorder.append(bytes.data() + start, bytes.size() - start);
    EXPECT_TRUE(recorder.ended()) << file;
    recorder.append(bytes.data() + start, 1000);  // after the end: ignored
    recorder.finish();

    ASSERT_EQ(files.size(), 1u) << file;
    EXPECT_EQ(errors, 0);
    const std::vector<Unit> units = unitsOf(container, bytes);
    EXPECT_EQ(files[0].firstByte, cutFor(units, start));
    EXPECT_EQ(files[0].endByte, cutFor(units, end));
    EXPECT_EQ(folder.names(),
              std::vector<std::string>{"Radio Test - Kept - Song" + std::string(fileExtension(container))});
    const test::DecodeCheck decoded = decodeFirstPackets(files[0].path);
    EXPECT_GE(decoded.frames, 10) << file;
    EXPECT_EQ(decoded.errors, 0) << file << ": " << decoded.firstError;
  }
}

TEST(SplitRecorder, ChainedOggStartsEachFileWithItsOwnHeaders) {
  const std::vector<std::uint8_t> bytes = readFile(fixture("chained.ogg"));
  const std::vector<Unit> units = unitsOf(Container::OggVorbis, bytes);
  const auto second = std::find_if(units.begin() + 1, units.end(), [](const Unit& unit) { return unit.startsStream; });
  ASSERT_NE(second, units.end());

  // A title change at the new logical stream, or told with its comment header a page later: the
  // second file is that stream alone, and the first one ends before its headers.
  const auto firstAudio =
      std::find_if(second, units.end(), [](const Unit& unit) { return unit.kind == UnitKind::Audio; });
  for (const std::uint64_t mark : {second->offset, second->offset + second->size}) {
    ScratchFolder folder;
    const Recording recording =
        record(optionsFor(folder, Container::OggVorbis), bytes, {{mark, "Second Artist - Second Title"}}, 3000);
    ASSERT_EQ(recording.files.size(), 2u);
    EXPECT_EQ(recording.files[1].firstByte, mark == second->offset ? second->offset : firstAudio->offset);
    for (const RecordedFile& file : recording.files) {
      const std::vector<Unit> inFile = unitsOf(Container::OggVorbis, readFile(file.path));
      EXPECT_EQ(std::count_if(inFile.begin(), inFile.end(), [](const Unit& unit) { return unit.startsStream; }), 1);
      EXPECT_EQ(decodeFirstPackets(file.path).errors, 0);
    }
    // The stream's own comments ("First Title") give way to the recording's tags.
    EXPECT_EQ(readTags(recording.files[0].path).title, "Song Zero");
    EXPECT_EQ(readTags(recording.files[1].path).title, "Second Title");
  }
  // Without one, one file holds both streams, each with its headers, as a chained file does.
  {
    ScratchFolder folder;
    const Recording recording = record(optionsFor(folder, Container::OggVorbis), bytes, {}, 3000);
    ASSERT_EQ(recording.files.size(), 1u);
    const std::vector<Unit> inFile = unitsOf(Container::OggVorbis, readFile(recording.files[0].path));
    EXPECT_EQ(std::count_if(inFile.begin(), inFile.end(), [](const Unit& unit) { return unit.startsStream; }), 2);
    EXPECT_EQ(audioBytes(Container::OggVorbis, readFile(recording.files[0].path)),
              audioBytes(Container::OggVorbis, bytes));
  }
}

TEST(SplitRecorder, NeverReplacesAFile) {
  const std::vector<std::uint8_t> bytes = readFile(fixture("sine1k.mp3"));
  ScratchFolder folder;
  const std::string taken = "Radio Test - Same - Song.mp3";
  {
    std::FILE* file = std::fopen((folder.path() / taken).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("keep me", file);
    std::fclose(file);
  }
  RecorderOptions options = optionsFor(folder, Container::Mp3);
  options.initialTitle = "Same - Song";
  // The title sent again ends no song; the song recorded twice takes the next free names.
  for (int run = 0; run < 2; ++run) {
    const Recording recording = record(options, bytes, {{bytes.size() / 2, "Same - Song"}}, 4096);
    ASSERT_EQ(recording.files.size(), 1u);
    EXPECT_EQ(recording.files[0].endByte, bytes.size());
  }
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"Radio Test - Same - Song (2).mp3", "Radio Test - Same - Song (3).mp3", taken}));
  const std::vector<std::uint8_t> kept = readFile(folder.path() / taken);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
}

TEST(SplitRecorder, UntitledSongsAreNamedByStationAndTime) {
  const std::vector<std::uint8_t> bytes = readFile(fixture("sine1k.mp3"));
  ScratchFolder folder;
  RecorderOptions options = optionsFor(folder, Container::Mp3);
  options.initialTitle = "";
  const Recording recording =
      record(options, bytes, {{bytes.size() / 3, " - "}, {bytes.size() * 2 / 3, "radio test"}}, 4096);
  ASSERT_EQ(recording.files.size(), 3u);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"Radio Test - 2026-03-04 05-06-07 (2).mp3",
                                                      "Radio Test - 2026-03-04 05-06-07 (3).mp3",
                                                      "Radio Test - 2026-03-04 05-06-07.mp3"}));
  EXPECT_EQ(readTags(recording.files[1].path).title, "Radio Test - 2026-03-04 05-06-07");
}

TEST(SplitRecorder, WhatCannotBeRecordedIsOneError) {
  ScratchFolder folder;
  const std::vector<std::uint8_t> bytes = readFile(fixture("sine1k.mp3"));
  const std::vector<std::uint8_t> ogg = readFile(fixture("music.ogg"));
  RecorderOptions unknown = optionsFor(folder, Container::Unknown);
  RecorderOptions missing = optionsFor(folder, Container::Mp3);
  missing.folder = folder.path() / "not-there";
  // An Ogg stream joined after its header pages, which nobody handed over.
  RecorderOptions noHeaders = optionsFor(folder, Container::OggVorbis);
  noHeaders.firstByteOffset = ogg.size() / 3;
  // Bytes said to be MP3 that hold no frame.
  const RecorderOptions notMp3 = optionsFor(folder, Container::Mp3);
  const std::string words(100000, 'x');
  const std::vector<std::uint8_t> text(words.begin(), words.end());
  const std::vector<std::uint8_t> oggTail(ogg.begin() + static_cast<std::ptrdiff_t>(ogg.size() / 3), ogg.end());
  for (const auto& [options, stream] :
       {std::pair{unknown, bytes}, std::pair{missing, bytes}, std::pair{noHeaders, oggTail}, std::pair{notMp3, text}}) {
    const Recording recording = record(options, stream, {{options.firstByteOffset + stream.size() / 2, "A - B"}}, 4096);
    EXPECT_EQ(recording.errors.size(), 1u);
    EXPECT_TRUE(recording.files.empty());
    EXPECT_TRUE(recording.ended);
  }
  // A short piece with nothing in it (the tail before a gap in the stream) is let go quietly.
  const std::vector<std::uint8_t> tail(text.begin(), text.begin() + 1000);
  const Recording shortPiece = record(notMp3, tail, {}, 4096);
  EXPECT_TRUE(shortPiece.errors.empty());
  EXPECT_TRUE(shortPiece.files.empty());
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace qv::recording
