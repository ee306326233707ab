#include "split_recorder.h"

#include "file_finishing.h"
#include "ogg_crc.h"
#include "recording_file.h"
#include "recording_files.h"

#include <algorithm>
#include <cstdio>

namespace qv::recording {
namespace {

bool isOgg(Container container) {
  return container == Container::OggVorbis || container == Container::OggOpus;
}

// A file of these formats cannot be decoded without the stream's headers in front.
bool needsHeaders(Container container) {
  return isOgg(container) || container == Container::Flac || container == Container::MpegTs;
}

std::uint32_t pageSerial(const std::uint8_t* page) {
  return static_cast<std::uint32_t>(page[14]) | (static_cast<std::uint32_t>(page[15]) << 8) |
         (static_cast<std::uint32_t>(page[16]) << 16) | (static_cast<std::uint32_t>(page[17]) << 24);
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
    fail("A " + std::string(containerName(m_options.container)) + " stream cannot be recorded");
    return;
  }
  m_scanner->feed(data, size, [this](const Unit& unit) { onUnit(unit); });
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
    m_scanner->finish([this](const Unit& unit) { onUnit(unit); });
  }
  closeFile();
  if (!m_failed && !m_recordedAny && m_missedHeaders) {
    fail("The " + std::string(containerName(m_options.container)) +
         " stream cannot be recorded: it began before the recording and its headers were not given");
  }
  m_ended = true;
}

void SplitRecorder::onUnit(const Unit& unit) {
  if (m_ended) {
    return;
  }
  m_headers.add(unit);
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
    if (unit.kind == UnitKind::Header && (unit.startsStream || !m_heldHeaders.empty())) {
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
    fail(error);
    return false;
  }
  m_current = RecordedFile{};
  m_current.title = m_title;
  m_current.firstByte = unit.offset;
  m_current.endByte = unit.offset;
  m_fileStart = m_options.clock();
  m_oggSequence.clear();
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
  }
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
    setOggPageSequence(m_scratch.data(), m_scratch.size(), m_oggSequence[serial]++);
    data = m_scratch.data();
  }
  std::string error;
  if (!m_file->write(data, unit.size, error)) {
    fail(error);
    return false;
  }
  return true;
}

void SplitRecorder::closeFile() {
  if (!m_file) {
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
  tags.title = untitled ? trimmed(m_current.title) : song.title;
  tags.artist = song.artist;
  tags.album = trimmed(m_options.station);
  tags.comment = m_options.stationLink.empty() ? tags.album : tags.album + " <" + m_options.stationLink + ">";
  tags.date = date;
  std::string error;
  const std::optional<std::filesystem::path> path = file->publish(safeFileStem(name), tags, error);
  if (!path) {
    fail(error);
    return;
  }
  m_current.path = *path;
  m_recordedAny = true;
  if (m_onFile) {
    m_onFile(m_current);
  }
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
