#include "split_recorder.h"

#include "file_finishing.h"
#include "frame_headers.h"
#include "ogg_crc.h"
#include "recording_file.h"
#include "recording_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv::recording {
namespace {

bool isOgg(Container container) {
  return container == Container::OggVorbis || container == Container::OggOpus;
}

// A stream of which nothing was kept after this much is an error, not a short piece let go.
constexpr std::uint64_t kNothingKeptBytes = 64 * 1024;

// Pages of new logical streams held back before their audio; a stream that sends more is
// written as it comes.
constexpr std::size_t kMaxHeldHeaders = 64;

// A file of these formats cannot be decoded without the stream's headers in front.
bool needsHeaders(Container container) {
  return isOgg(container) || container == Container::Flac || container == Container::MpegTs;
}

std::uint32_t pageSerial(const std::uint8_t* page) {
  return static_cast<std::uint32_t>(page[14]) | (static_cast<std::uint32_t>(page[15]) << 8) |
         (static_cast<std::uint32_t>(page[16]) << 16) | (static_cast<std::uint32_t>(page[17]) << 24);
}

std::uint64_t pageGranule(const std::uint8_t* page) {
  std::uint64_t granule = 0;
  for (int i = 7; i >= 0; --i) {
    granule = (granule << 8) | page[6 + i];
  }
  return granule;
}

void setPageGranule(std::uint8_t* page, std::uint64_t granule) {
  for (int i = 0; i < 8; ++i) {
    page[6 + i] = static_cast<std::uint8_t>(granule >> (8 * i));
  }
}

constexpr std::uint64_t kNoGranule = ~std::uint64_t{0};

// The samples an Opus stream's decoder drops at its start, from the first header page.
std::uint64_t opusPreSkip(const std::vector<std::uint8_t>& firstPage) {
  if (firstPage.size() < 27) {
    return 0;
  }
  const std::size_t body = 27 + firstPage[26];
  if (firstPage.size() < body + 12 || std::memcmp(firstPage.data() + body, "OpusHead", 8) != 0) {
    return 0;
  }
  return firstPage[body + 10] | (firstPage[body + 11] << 8);
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

SplitRecorder::SplitRecorder(RecorderOptions options, FileCallback onFile, ErrorCallback onError)
    : m_options(std::move(options)),
      m_onFile(std::move(onFile)),
      m_onError(std::move(onError)),
      m_scanner(BoundaryScanner::create(m_options.container, m_options.firstByteOffset)),
      m_headers(m_options.container),
      m_title(m_options.initialTitle) {
  if (!m_options.clock) {
    m_options.clock = [] { return std::time(nullptr); };
  }
}

SplitRecorder::~SplitRecorder() {
  finish();
}

void SplitRecorder::learnHeaders(const std::uint8_t* data, std::size_t size) {
  const std::unique_ptr<BoundaryScanner> scanner = BoundaryScanner::create(m_options.container);
  if (scanner) {
    scanner->feed(data, size, [this](const Unit& unit) { m_headers.add(unit); });
  }
}

void SplitRecorder::append(const std::uint8_t* data, std::size_t size) {
  if (m_ended) {
    return;
  }
  if (!m_scanner) {
    fail("The stream cannot be recorded: its format is none of MP3, AAC, MPEG-TS, Ogg Vorbis, Opus or FLAC");
    return;
  }
  m_scanner->feed(data, size, [this](const Unit& unit) {
    onUnit(unit);
    noteGranule(unit);
  });
}

void SplitRecorder::titleChanged(std::string title, std::uint64_t atByte) {
  if (m_ended) {
    return;
  }
  // In "keep this song" the song's own start is no change; a title that began before the first
  // byte names the song in progress, which stays the partial first one.
  if (m_options.singleSong ? atByte <= m_options.firstByteOffset : atByte < m_options.firstByteOffset) {
    if (!m_options.singleSong && m_marks.empty() && !m_file) {
      m_title = std::move(title);
    }
    return;
  }
  const auto later = std::upper_bound(m_marks.begin(), m_marks.end(), atByte,
                                      [](std::uint64_t at, const Mark& mark) { return at < mark.atByte; });
  m_marks.insert(later, Mark{std::move(title), atByte});
}

void SplitRecorder::finish() {
  if (m_ended) {
    return;
  }
  if (m_scanner) {
    // The last frame is known whole only now.
    m_scanner->finish([this](const Unit& unit) {
      onUnit(unit);
      noteGranule(unit);
    });
  }
  closeFile();
  // Bytes came and nothing could be made of them: that is no recording to report as done. A
  // short piece (the tail before a gap in the stream) is let go.
  const bool plenty = m_scanner && m_scanner->bytesFed() >= kNothingKeptBytes;
  if (!m_failed && !m_recordedAny && plenty && m_missedHeaders) {
    fail("The " + std::string(containerName(m_options.container)) +
         " stream cannot be recorded: it began before the recording and its headers were not given");
  } else if (!m_failed && !m_recordedAny && plenty && !m_sawAudio) {
    fail("The stream cannot be recorded: no " + std::string(containerName(m_options.container)) +
         " audio was found in it");
  }
  m_ended = true;
}

void SplitRecorder::onUnit(const Unit& unit) {
  if (m_ended) {
    return;
  }
  m_headers.add(unit);
  m_sawAudio = m_sawAudio || unit.kind == UnitKind::Audio;
  if (unit.cutAllowed && !m_marks.empty() && m_marks.front().atByte <= unit.offset) {
    // Marks that passed together leave no song between them: the last one names the next.
    Mark mark;
    while (!m_marks.empty() && m_marks.front().atByte <= unit.offset) {
      mark = std::move(m_marks.front());
      m_marks.pop_front();
    }
    // The same title sent again (as after a reconnection) is no new song.
    if (mark.title != m_title) {
      closeFile();
      if (m_options.singleSong) {
        m_ended = true;
      }
      if (m_ended) {
        return;
      }
      m_title = std::move(mark.title);
      m_firstSong = false;
    }
  }
  if (m_file && isOgg(m_options.container)) {
    // A new logical stream's header pages wait for its first audio page: when the title change
    // that comes with it cuts there, they open the next file instead of ending this one.
    if (unit.kind == UnitKind::Header && (unit.startsStream || !m_heldHeaders.empty()) &&
        m_heldHeaders.size() < kMaxHeldHeaders) {
      m_heldHeaders.emplace_back(unit.data, unit.data + unit.size);
      return;
    }
    writeHeldHeaders();
  }
  if (!m_file) {
    if (!unit.cutAllowed || (m_options.dropPartialFirst && m_firstSong && !m_options.singleSong)) {
      return;
    }
    if (needsHeaders(m_options.container) && !unit.startsStream && m_headers.empty()) {
      m_missedHeaders = true;  // a file without them could not be played
      return;
    }
    if (!openFile(unit)) {
      return;
    }
  }
  writeUnit(unit);
}

bool SplitRecorder::openFile(const Unit& unit) {
  std::string error;
  m_file = RecordingFile::create(m_options.folder, m_options.container, error);
  if (!m_file) {
    fail("The recording cannot start: " + error);
    return false;
  }
  m_current = RecordedFile{};
  m_current.title = m_title;
  m_current.firstByte = unit.offset;
  m_current.endByte = unit.offset;
  m_fileStart = m_options.clock();
  m_oggSequence.clear();
  m_granuleBase.clear();
  m_flacSamples = 0;
  if (!unit.startsStream && isOgg(m_options.container) && !m_headers.empty()) {
    // A file that starts in mid-stream counts its samples from its own start, as if the stream
    // had begun there, so players show its length rather than where it ended on the air.
    const std::vector<std::uint8_t>& first = m_headers.headers().front();
    const auto last = m_lastGranule.find(pageSerial(first.data()));
    if (last != m_lastGranule.end()) {
      const std::uint64_t preSkip = opusPreSkip(first);
      m_granuleBase[last->first] = last->second > preSkip ? last->second - preSkip : 0;
    }
  }
  if (!unit.startsStream) {
    for (const std::vector<std::uint8_t>& header : m_headers.headers()) {
      Unit copy;
      copy.data = header.data();
      copy.size = header.size();
      copy.kind = UnitKind::Header;
      if (!writeBytes(copy)) {
        return false;
      }
    }
  }
  return true;
}

void SplitRecorder::noteGranule(const Unit& unit) {
  if (isOgg(m_options.container) && unit.kind == UnitKind::Audio && unit.size >= 27) {
    const std::uint64_t granule = pageGranule(unit.data);
    if (granule != kNoGranule) {
      if (m_lastGranule.size() >= 64) {
        m_lastGranule.clear();  // more logical streams than a station has: keep the newest
      }
      m_lastGranule[pageSerial(unit.data)] = granule;
    }
  }
}

void SplitRecorder::writeHeldHeaders() {
  std::vector<std::vector<std::uint8_t>> held = std::move(m_heldHeaders);
  m_heldHeaders.clear();
  for (const std::vector<std::uint8_t>& page : held) {
    Unit copy;
    copy.data = page.data();
    copy.size = page.size();
    copy.kind = UnitKind::Header;
    if (!m_file || !writeBytes(copy)) {
      return;
    }
  }
}

void SplitRecorder::writeUnit(const Unit& unit) {
  if (writeBytes(unit)) {
    m_current.endByte = unit.offset + unit.size;
    if (m_options.container == Container::Flac && unit.kind == UnitKind::Audio) {
      m_flacSamples += flacFrameSamples(unit.data, unit.size);
    }
  }
}

bool SplitRecorder::writeFlacLength() {
  // STREAMINFO's total sample count: 36 bits from the low half of its byte 13, the file's 21st.
  constexpr std::uint64_t kAt = 4 + 4 + 13;
  if (m_headers.empty() || m_headers.headers().front().size() < kAt + 5 || m_flacSamples >= (std::uint64_t{1} << 36)) {
    return true;  // left as unknown
  }
  std::uint8_t bytes[5];
  bytes[0] = static_cast<std::uint8_t>((m_headers.headers().front()[kAt] & 0xF0) | (m_flacSamples >> 32));
  for (int i = 1; i < 5; ++i) {
    bytes[i] = static_cast<std::uint8_t>(m_flacSamples >> (8 * (4 - i)));
  }
  std::string error;
  if (!m_file->rewrite(kAt, bytes, sizeof bytes, error)) {
    failFile(error);
    return false;
  }
  return true;
}

bool SplitRecorder::writeBytes(const Unit& unit) {
  const std::uint8_t* data = unit.data;
  if (isOgg(m_options.container) && unit.kind != UnitKind::Junk && unit.size >= 27) {
    // Each file numbers its pages from 0, as a player expects of a file it is given whole.
    const std::uint32_t serial = pageSerial(unit.data);
    if (unit.data[5] & 0x02) {
      m_oggSequence[serial] = 0;
    }
    m_scratch.assign(unit.data, unit.data + unit.size);
    const auto base = m_granuleBase.find(serial);
    const std::uint64_t granule = pageGranule(unit.data);
    if (unit.kind == UnitKind::Audio && base != m_granuleBase.end() && granule != kNoGranule &&
        granule >= base->second) {
      setPageGranule(m_scratch.data(), granule - base->second);
    }
    setOggPageSequence(m_scratch.data(), m_scratch.size(), m_oggSequence[serial]++);
    data = m_scratch.data();
  }
  std::string error;
  if (!m_file->write(data, unit.size, error)) {
    failFile(error);
    return false;
  }
  return true;
}

void SplitRecorder::closeFile() {
  if (!m_file) {
    return;
  }
  if (m_options.container == Container::Flac && m_current.endByte != m_current.firstByte && !writeFlacLength()) {
    return;
  }
  std::unique_ptr<RecordingFile> file = std::move(m_file);
  m_heldHeaders.clear();  // the next file starts with them, from the collector
  if (m_current.endByte == m_current.firstByte) {
    return;  // only headers: no song to keep
  }
  const std::tm local = files::localTime(m_fileStart);
  char date[48];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const bool untitled = isUntitled(m_current.title, m_options.station);
  const SongTitle song = untitled ? SongTitle{} : splitTitle(m_current.title);
  const std::string name = expandPattern(untitled ? kUntitledNamePattern : std::string_view(m_options.namePattern),
                                         m_options.station, song, local);
  TagValues tags;
  tags.title = untitled ? name : song.title;  // a jingle's "-" says less than station and time
  tags.artist = song.artist;
  tags.album = trimmed(m_options.station);
  tags.comment = m_options.stationLink.empty() ? tags.album : tags.album + " <" + m_options.stationLink + ">";
  tags.date = date;
  std::string error;
  const std::optional<std::filesystem::path> path = file->publish(safeFileStem(name), tags, error);
  if (!path) {
    failFile(error);
    return;
  }
  m_current.path = *path;
  m_recordedAny = true;
  if (m_onFile) {
    m_onFile(m_current);
  }
}

void SplitRecorder::failFile(const std::string& error) {
  const std::string title = trimmed(m_current.title);
  fail("The recording of " + (title.empty() ? std::string("the station") : "\"" + title + "\"") + " stopped: " + error);
}

void SplitRecorder::fail(std::string message) {
  if (m_failed) {
    return;
  }
  m_failed = true;
  m_ended = true;
  m_file.reset();  // removes the unfinished file
  m_marks.clear();
  if (m_onError) {
    m_onError(RecordingError{std::move(message), m_options.folder});
  }
}

}  // namespace qv::recording
