#include "tape_recording.h"

#include <algorithm>

namespace qv::recording {
namespace {

namespace tape = qv::engine::tape;

// The recorder is handed bytes from the tape in pieces of this size; a few KiB tell the container.
constexpr std::size_t kReadBytes = 64 * 1024;
constexpr std::size_t kDetectBytes = 8 * 1024;
// The stream's first bytes, where Ogg and FLAC put their headers (Vorbis' own reach a few KiB).
constexpr std::size_t kHeaderBytes = 64 * 1024;
// Rounds of reading the rest of the tape at the end: far more than any tape holds, only a bound.
constexpr int kMaxFinishRounds = 100000;

}  // namespace

TapeRecording::TapeRecording(std::shared_ptr<tape::Tape> source, TapeRecordingOptions options, FileCallback onFile,
                             ErrorCallback onError, SkipCallback onSkip)
    : m_tape(std::move(source)),
      m_options(std::move(options)),
      m_onFile(std::move(onFile)),
      m_onError(std::move(onError)),
      m_onSkip(std::move(onSkip)),
      m_buffer(kReadBytes) {
  std::uint64_t start = m_options.startOffset;
  if (m_options.keepSong) {
    // The song is the one whose title is shown: the newest title mark, which may lie a little
    // ahead of the bytes the decoder has taken (the title comes with the bytes before it). Without
    // one, or with one older than the tape, it is kept from the oldest byte there is.
    const std::optional<tape::Mark> title = m_tape->titleAt(UINT64_MAX);
    const std::uint64_t oldest = m_tape->startOffset();
    start = title ? title->offset : oldest;
    m_beganBeforeTape = !title || title->offset < oldest;
  }
  m_cursor = m_tape->openCursor(start);
  m_startOffset = m_cursor->position();
  m_pendingStart = m_startOffset;
}

TapeRecording::~TapeRecording() {
  if (m_recorder) {
    m_recorder->finish();
  }
}

bool TapeRecording::ended() const {
  return m_finished || m_failed || m_songDone || m_tapeEnded;
}

void TapeRecording::pump(std::chrono::milliseconds wait) {
  if (ended()) {
    return;
  }
  read(wait);
  feed(false);
}

void TapeRecording::finish(std::chrono::milliseconds settle) {
  if (m_finished) {
    return;
  }
  if (!m_failed && !m_songDone) {
    m_tape->waitWritten(settle);
    const std::uint64_t end = m_tape->endOffset();
    for (int round = 0; round < kMaxFinishRounds && m_cursor->position() < end && !ended(); ++round) {
      if (!read(std::chrono::milliseconds(0))) {
        break;
      }
      feed(false);
    }
    feed(true);
  }
  if (m_recorder) {
    m_recorder->finish();
    m_recorder.reset();
  }
  m_finished = true;
}

//! One read from the tape into m_pending; false when nothing more came.
bool TapeRecording::read(std::chrono::milliseconds wait) {
  std::size_t got = 0;
  switch (m_cursor->read(m_buffer.data(), m_buffer.size(), got, wait)) {
    case tape::TapeCursor::Status::Data:
      m_pending.insert(m_pending.end(), m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(got));
      return true;
    case tape::TapeCursor::Status::Dropped:
    case tape::TapeCursor::Status::Gap:
      // The bytes before the hole end the file they belong to; the next section starts after it.
      if (m_onSkip) {
        m_onSkip(m_cursor->position());
      }
      feed(true);
      endSection();
      m_pending.clear();
      m_pendingStart = m_cursor->position();
      return true;
    case tape::TapeCursor::Status::Ended:
      // Everything the closed tape held has been read: what is pending is the whole rest.
      feed(true);
      m_tapeEnded = true;
      return false;
    case tape::TapeCursor::Status::TimedOut:
      return false;
  }
  return false;
}

void TapeRecording::endSection() {
  if (m_recorder) {
    m_recorder->finish();
    if (m_options.keepSong && !m_failed) {
      m_songDone = true;  // the song is not followed into a new section: it is as whole as it gets
    }
    m_recorder.reset();
    m_sections += 1;
  }
}

//! Hands m_pending to the recorders, section by section; `final`: nothing more will come.
void TapeRecording::feed(bool final) {
  while (!m_failed && !m_songDone) {
    if (!m_recorder && !startRecorder(final)) {
      return;
    }
    const std::uint64_t limit = nextDiscontinuity();
    for (const tape::Mark& mark : m_tape->marks()) {
      if (mark.kind == tape::MarkKind::Title && mark.offset > m_titlesUpTo && mark.offset < limit) {
        m_recorder->titleChanged(mark.title, mark.offset);
        m_titlesUpTo = mark.offset;
      }
    }
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(m_pending.size(), limit - m_pendingStart));
    m_recorder->append(m_pending.data(), count);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
    m_pendingStart += count;
    if (m_options.keepSong && m_recorder && m_recorder->ended()) {
      m_recorder.reset();
      m_songDone = !m_failed;
      return;
    }
    if (m_pendingStart < limit) {
      return;
    }
    endSection();
  }
}

std::uint64_t TapeRecording::nextDiscontinuity() const {
  for (const tape::Mark& mark : m_tape->marks()) {
    if (mark.kind == tape::MarkKind::Discontinuity && mark.offset > m_sectionStart) {
      return mark.offset;
    }
  }
  return UINT64_MAX;
}

std::vector<std::uint8_t> TapeRecording::streamHead() const {
  const std::unique_ptr<tape::TapeCursor> head = m_tape->openCursor(0);
  std::vector<std::uint8_t> bytes(kHeaderBytes);
  std::size_t got = 0;
  if (head->position() != 0 ||
      head->read(bytes.data(), static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_pendingStart)), got,
                 std::chrono::milliseconds(0)) != tape::TapeCursor::Status::Data) {
    got = 0;
  }
  bytes.resize(got);
  return bytes;
}

//! A recorder for the section that starts at m_pendingStart, once its first bytes tell its
//! container; false while they have not come yet.
bool TapeRecording::startRecorder(bool final) {
  if (m_pending.empty() || (m_pending.size() < kDetectBytes && !final)) {
    return false;
  }
  RecorderOptions options = m_options.base;
  Container container = detectContainer(m_pending.data(), m_pending.size(), m_options.contentType);
  // Ogg and FLAC send their headers only at the stream's start: a recording that begins later
  // tells the format from there and takes the headers along, while the tape still has them.
  std::vector<std::uint8_t> head;
  if (m_pendingStart > 0 && m_sections == 0) {
    head = streamHead();
    if (container == Container::Unknown && !head.empty()) {
      container = detectContainer(head.data(), head.size(), m_options.contentType);
    }
  }
  options.container = container;
  options.firstByteOffset = m_pendingStart;
  options.singleSong = m_options.keepSong;
  // The song playing at the first byte began before it: it is the partial first one, unless a
  // discontinuity or a hole ended the file it was being recorded into.
  options.dropPartialFirst = m_options.base.dropPartialFirst && m_sections == 0 && !m_options.keepSong;
  if (const std::optional<tape::Mark> title = m_tape->titleAt(m_pendingStart)) {
    options.initialTitle = title->title;
  }
  m_sectionStart = m_pendingStart;
  m_titlesUpTo = m_pendingStart;
  m_recorder = std::make_unique<SplitRecorder>(
      std::move(options),
      [this](const RecordedFile& file) {
        if (m_onFile) {
          m_onFile(file);
        }
      },
      [this](const RecordingError& error) {
        m_failed = true;
        if (m_onError) {
          m_onError(error);
        }
      });
  if (!head.empty() &&
      (container == Container::OggVorbis || container == Container::OggOpus || container == Container::Flac)) {
    m_recorder->learnHeaders(head.data(), head.size());
  }
  return true;
}

}  // namespace qv::recording
