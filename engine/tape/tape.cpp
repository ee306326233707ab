/*
 * A producer's bytes are copied by append() into a bounded in-memory queue, and a writer thread
 * started by create() swaps that queue out about once a second, or sooner once 64 KiB wait,
 * writing each chunk into numbered segment files. After each flush the writer publishes the new
 * readable end under m_indexMutex and wakes waiters. It drops the oldest segments once the byte or
 * stream-time bound is passed, pruning the marks before the new start. Cursors use the segment
 * index to find a file and a position in it, then read the file without the lock. A write failure
 * stops the tape, removes its files and calls the stop watch; close() joins the writer and removes
 * the files and the folder.
 */
#include "tape.h"

#include "tape_platform.h"
#include "thread_name.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace qv::engine::tape {

namespace {

// The writer wakes when this much waits, else once a second: a station sends a few KiB a second,
// and each wake-up costs more than the writing (four a second added 6 % to the command-line
// player's CPU time). A second is nothing to a reader that saves what was heard.
constexpr std::size_t kWakeBytes = 64 * 1024;
constexpr std::chrono::milliseconds kWriteEvery{1000};
// Bounds for a derived segment size: with the default 30 minutes, maxBytes is 1800 × 40000 =
// 72,000,000, an eighth is 9,000,000, clamped to 4,194,304.
constexpr std::uint64_t kSmallestSegment = 4 * 1024;
constexpr std::uint64_t kLargestSegment = 4 * 1024 * 1024;

// Fills in the zero fields of the limits. A duration under one second still counts as one, so a
// derived byte bound is at least 40000.
TapeLimits completed(TapeLimits limits) {
  if (limits.maxBytes == 0) {
    const auto seconds = static_cast<std::uint64_t>(
        std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits.maxDuration).count()));
    limits.maxBytes = seconds * kAssumedBytesPerSecond;
  }
  if (limits.segmentBytes == 0) {
    limits.segmentBytes = std::clamp(limits.maxBytes / 8, kSmallestSegment, kLargestSegment);
  }
  // A segment larger than the whole tape could never be dropped in time.
  limits.segmentBytes = std::max<std::uint64_t>(1, std::min(limits.segmentBytes, limits.maxBytes));
  // A zero queue bound becomes one byte, so append() drops every chunk larger than that.
  limits.queueBytes = std::max<std::size_t>(limits.queueBytes, 1);
  return limits;
}

// Finds the first entry whose offset is greater than `offset`. Inserting there puts a new mark
// after any mark at the same offset, so equal offsets keep the order in which they arrived. It
// works for both Mark and TimeMark.
template <typename Marks>
auto firstAfter(Marks& marks, std::uint64_t offset) {
  return std::upper_bound(marks.begin(), marks.end(), offset,
                          [](std::uint64_t value, const auto& mark) { return value < mark.offset; });
}

//! The segment that holds `offset`: the last one starting at or before it (the first if none does).
template <typename Segments>
auto segmentHolding(Segments& segments, std::uint64_t offset) {
  auto after = std::upper_bound(segments.begin(), segments.end(), offset,
                                [](std::uint64_t value, const auto& segment) { return value < segment.start; });
  // An offset before every segment gives the first segment rather than end(), so callers always
  // get a valid segment when the deque is not empty.
  return after == segments.begin() ? after : std::prev(after);
}

//! A path as UTF-8, for messages (a path's string() may fail on Windows for characters outside the
//! code page).
std::string utf8(const std::filesystem::path& path) {
  // u8string() yields char8_t; copying its bytes into a std::string keeps them as UTF-8.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::shared_ptr<Tape> Tape::create(const std::filesystem::path& folder, const TapeLimits& limits, StopWatch onStop,
                                   std::string* error) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  // The is_directory check also rejects a path that exists as something other than a folder.
  if (made || !std::filesystem::is_directory(folder)) {
    if (error) {
      *error = "The tape folder " + utf8(folder) + " cannot be made: " + made.message();
    }
    return nullptr;
  }
  // The constructor is private, so the tape is made with new instead of make_shared.
  std::shared_ptr<Tape> tape(new Tape(folder, limits, std::move(onStop)));
  // The thread captures a raw pointer, so it does not keep the tape alive; the destructor's
  // close() joins it before any member is destroyed.
  tape->m_writer = std::thread([raw = tape.get()] {
    nameThisThread("qv-tape");
    raw->run();
  });
  // close() compares against this id so that it never joins the writer from the writer thread
  // itself.
  tape->m_writerId = tape->m_writer.get_id();
  return tape;
}

Tape::Tape(std::filesystem::path folder, const TapeLimits& limits, StopWatch onStop)
    : m_folder(std::move(folder)), m_limits(completed(limits)), m_onStop(std::move(onStop)) {}

Tape::~Tape() {
  close();
}

void Tape::append(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return;
  }
  Chunk chunk{0, {}};
  bool wake = false;
  {
    std::lock_guard lock(m_queueMutex);
    // The offset is taken and m_appended advanced even for a dropped chunk. The next queued chunk
    // then starts past the hole, and writeChunk() sees it.
    chunk.offset = m_appended;
    m_appended += size;
    if (m_stopWriter || m_queuedBytes + size > m_limits.queueBytes) {
      return;  // the writer sees the hole by the offset of the next chunk and marks a gap
    }
    m_queuedBytes += size;
    // Wakes only when the queue crosses 64 KiB. For example, 60,000 queued plus 8,000 gives 68,000
    // ≥ 65,536 with 60,000 below it, so it notifies; later appends stay quiet until the writer
    // resets the count.
    wake = m_queuedBytes >= kWakeBytes && m_queuedBytes - size < kWakeBytes;
    // The copy is made under the lock so that chunks queue in offset order; a few KiB at most.
    chunk.bytes.assign(data, data + size);
    m_queue.push_back(std::move(chunk));
  }
  if (wake) {
    m_queueChanged.notify_one();
  }
}

std::uint64_t Tape::appendedBytes() const {
  std::lock_guard lock(m_queueMutex);
  return m_appended;
}

void Tape::markTitle(std::uint64_t offset, std::string title) {
  std::lock_guard lock(m_indexMutex);
  // Duplicates are compared against the last title marked, not against the title in force at
  // `offset`.
  if (m_closed || m_stopped || (m_hasTitle && title == m_lastTitle)) {
    return;
  }
  m_hasTitle = true;
  m_lastTitle = title;
  m_marks.insert(firstAfter(m_marks, offset), Mark{MarkKind::Title, offset, std::move(title)});
}

void Tape::markDiscontinuity(std::uint64_t offset) {
  std::lock_guard lock(m_indexMutex);
  if (!m_closed && !m_stopped) {
    m_marks.insert(firstAfter(m_marks, offset), Mark{MarkKind::Discontinuity, offset, {}});
  }
}

void Tape::markTime(std::uint64_t offset, std::int64_t streamMs) {
  std::lock_guard lock(m_indexMutex);
  // Only strictly rising offsets are taken, so push_back keeps m_timeMarks sorted.
  if (m_closed || m_stopped || (!m_timeMarks.empty() && offset <= m_timeMarks.back().offset)) {
    return;
  }
  m_timeMarks.push_back({offset, streamMs});
}

std::uint64_t Tape::startOffset() const {
  std::lock_guard lock(m_indexMutex);
  // With no segments (before the first write, or after a stop or close) the start equals
  // m_written, so the tape reads as empty.
  return m_segments.empty() ? m_written : m_segments.front().start;
}

std::uint64_t Tape::endOffset() const {
  std::lock_guard lock(m_indexMutex);
  return m_written;
}

std::uint64_t Tape::bytesOnDisk() const {
  std::lock_guard lock(m_indexMutex);
  return m_diskBytes;
}

std::size_t Tape::segmentCount() const {
  std::lock_guard lock(m_indexMutex);
  return m_segments.size();
}

std::vector<Mark> Tape::marks() const {
  std::lock_guard lock(m_indexMutex);
  return {m_marks.begin(), m_marks.end()};
}

std::vector<TimeMark> Tape::timeMarks() const {
  std::lock_guard lock(m_indexMutex);
  return {m_timeMarks.begin(), m_timeMarks.end()};
}

// The caller holds m_indexMutex. Returns the last time mark at or before `offset`, or nothing when
// every mark is later.
std::optional<std::int64_t> Tape::timeAtLocked(std::uint64_t offset) const {
  const auto after = firstAfter(m_timeMarks, offset);
  if (after == m_timeMarks.begin()) {
    return std::nullopt;
  }
  return std::prev(after)->streamMs;
}

std::optional<std::int64_t> Tape::timeAt(std::uint64_t offset) const {
  std::lock_guard lock(m_indexMutex);
  return timeAtLocked(offset);
}

std::optional<Mark> Tape::titleAt(std::uint64_t offset) const {
  std::lock_guard lock(m_indexMutex);
  // Walks back from the first mark after `offset`, skipping discontinuity and gap marks, to the
  // nearest title.
  for (auto it = firstAfter(m_marks, offset); it != m_marks.begin();) {
    --it;
    if (it->kind == MarkKind::Title) {
      return *it;
    }
  }
  return std::nullopt;
}

std::unique_ptr<TapeCursor> Tape::openCursor(std::uint64_t offset) {
  // The cursor holds a shared_ptr, so the tape outlives it. The start may move before the first
  // read, which then returns Dropped.
  return std::unique_ptr<TapeCursor>(new TapeCursor(shared_from_this(), std::max(offset, startOffset())));
}

bool Tape::stopped() const {
  std::lock_guard lock(m_indexMutex);
  return m_stopped;
}

std::string Tape::error() const {
  std::lock_guard lock(m_indexMutex);
  return m_error;
}

bool Tape::closed() const {
  std::lock_guard lock(m_indexMutex);
  return m_closed;
}

bool Tape::waitWritten(std::chrono::milliseconds limit) const {
  // The target is read under m_queueMutex before m_indexMutex is taken, since the two locks are
  // never held together. The result is true only when the bytes are written, not merely when the
  // tape stopped or closed.
  const std::uint64_t target = appendedBytes();
  std::unique_lock lock(m_indexMutex);
  return m_indexChanged.wait_for(lock, limit, [&] { return m_written >= target || m_stopped || m_closed; }) &&
         m_written >= target;
}

void Tape::close() {
  {
    std::lock_guard lock(m_queueMutex);
    m_stopWriter = true;
    // Queued chunks are discarded rather than written.
    m_queue.clear();
    m_queuedBytes = 0;
  }
  m_queueChanged.notify_all();
  // fail() runs the stop watch on the writer thread, and it may call close(); a thread cannot join
  // itself.
  if (std::this_thread::get_id() == m_writerId) {
    return;  // closed from the stop watch on the writer thread: the destructor's call finishes
  }
  // Two threads may close at once (the engine replacing the tape, a reader letting it go): one joins.
  std::lock_guard closing(m_closeMutex);
  if (m_writer.joinable()) {
    m_writer.join();
  }
  // The writer owns m_file, so it is touched only after the join.
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  std::vector<std::filesystem::path> files;
  {
    std::lock_guard lock(m_indexMutex);
    if (m_closed) {
      return;
    }
    m_closed = true;
    files = takeSegmentsLocked();
  }
  m_indexChanged.notify_all();
  removeFiles(files);
  removeFiles(m_undeleted);
  std::error_code ignored;
  // Whatever is still in the folder goes with it; errors are ignored.
  std::filesystem::remove_all(m_folder, ignored);
}

void Tape::run() {
  std::deque<Chunk> batch;
  while (true) {
    {
      std::unique_lock lock(m_queueMutex);
      // A timeout with fewer than 64 KiB queued still writes what is there, so data waits at most
      // about a second.
      m_queueChanged.wait_for(lock, kWriteEvery, [this] { return m_stopWriter || m_queuedBytes >= kWakeBytes; });
      if (m_stopWriter) {
        return;
      }
      // Swapping takes the whole queue in one step, and the disk work then runs without the lock.
      batch.swap(m_queue);
      m_queuedBytes = 0;
    }
    if (batch.empty()) {
      continue;
    }
    bool written = true;
    for (const Chunk& chunk : batch) {
      if (!writeChunk(chunk)) {
        written = false;
        break;
      }
    }
    batch.clear();
    // Both writeChunk() and flushCurrent() have already called fail() before returning false.
    if (!written || !flushCurrent()) {
      return;  // stopped: fail() has told why
    }
    // Called with no incoming bytes so that the time bound is applied after new time marks arrive,
    // even when no segment was started.
    dropOldSegments(0);
    removeFiles(std::exchange(m_undeleted, {}));
  }
}

bool Tape::writeChunk(const Chunk& chunk) {
  // The first chunk is exempt, because its offset may be above zero when earlier chunks were
  // dropped. Example: the last chunk ended at 5000 and this one starts at 8000, so the segment is
  // flushed, a Gap mark is placed at 8000, and a new segment starts there.
  if (m_wroteAny && chunk.offset != m_writeEnd) {
    // Bytes were dropped while the disk was slow: the tape goes on in a segment of its own.
    if (!flushCurrent()) {
      return false;
    }
    {
      std::lock_guard lock(m_indexMutex);
      m_marks.insert(firstAfter(m_marks, chunk.offset), Mark{MarkKind::Gap, chunk.offset, {}});
    }
    if (!startSegment(chunk.offset)) {
      return false;
    }
  }
  if (!m_file && !startSegment(chunk.offset)) {
    return false;
  }
  std::size_t done = 0;
  while (done < chunk.bytes.size()) {
    // Splits a chunk across segments. With segmentBytes 4096, a file holding 3000 bytes and a
    // 2000-byte chunk, 1096 bytes fill this segment and 904 go into a new one starting at offset +
    // 1096.
    if (m_fileLength >= m_limits.segmentBytes) {
      if (!flushCurrent() || !startSegment(chunk.offset + done)) {
        return false;
      }
    }
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(chunk.bytes.size() - done, m_limits.segmentBytes - m_fileLength));
    // Room is made before writing, so the byte bound also covers bytes that are written but not
    // yet flushed.
    dropOldSegments(piece);
    if (std::fwrite(chunk.bytes.data() + done, 1, piece, m_file) != piece) {
      // errno is saved before fail(), whose own calls may change it.
      const int error = errno;
      fail(currentPath(), error);
      return false;
    }
    m_fileLength += piece;
    done += piece;
  }
  m_writeEnd = chunk.offset + chunk.bytes.size();
  m_wroteAny = true;
  return true;
}

bool Tape::startSegment(std::uint64_t offset) {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  // Segment numbers only grow and are never reused, so a cursor can tell by number whether its
  // open file is still the right one.
  const std::uint64_t number = m_nextSegment++;
  const std::filesystem::path path = m_folder / (std::to_string(number) + ".seg");
  m_file = openTapeFile(path, "wb");
  if (!m_file) {
    fail(path, errno);
    return false;
  }
  m_fileLength = 0;
  m_writeEnd = offset;
  std::lock_guard lock(m_indexMutex);
  m_segments.push_back({number, offset, 0, path});
  // Only the first segment sets m_written; after a gap the readable end stays at the last flushed
  // byte until this segment is flushed.
  if (m_segments.size() == 1) {
    m_written = offset;
  }
  return true;
}

bool Tape::flushCurrent() {
  if (!m_file) {
    return true;
  }
  // The published length changes only after a successful fflush, so readers never go past bytes
  // that reached the file.
  if (std::fflush(m_file) != 0) {
    const int error = errno;
    fail(currentPath(), error);
    return false;
  }
  {
    std::lock_guard lock(m_indexMutex);
    Segment& current = m_segments.back();
    // Example: a published length of 10,000 and a file length of 14,096 add 4096 to m_diskBytes.
    m_diskBytes += m_fileLength - current.length;
    current.length = m_fileLength;
    m_written = current.start + current.length;
  }
  m_indexChanged.notify_all();
  return true;
}

std::filesystem::path Tape::currentPath() const {
  std::lock_guard lock(m_indexMutex);
  return m_segments.empty() ? m_folder : m_segments.back().path;
}

void Tape::dropOldSegments(std::uint64_t incoming) {
  std::vector<std::filesystem::path> gone;
  {
    std::lock_guard lock(m_indexMutex);
    // What the writer holds beyond the flushed length counts against the bound too.
    const std::uint64_t unflushed = m_segments.empty() ? 0 : m_fileLength - m_segments.back().length;
    // At least one segment, the one being written, always stays.
    while (m_segments.size() > 1) {
      // Example: with a bound of 72,000,000, 71,000,000 on disk, 500,000 unflushed and 600,000
      // incoming give 72,100,000, so the oldest segment goes.
      const bool overBytes = m_diskBytes + unflushed + incoming > m_limits.maxBytes;
      bool overTime = false;
      if (!m_timeMarks.empty()) {
        // The oldest segment goes once the ones after it hold the whole time bound by themselves.
        const std::optional<std::int64_t> nextStarts = timeAtLocked(m_segments[1].start);
        // Example: the newest time mark is at 1,900,000 ms and the second segment starts at 60,000
        // ms; 1,840,000 ≥ 1,800,000, so the first segment goes.
        overTime = nextStarts && m_timeMarks.back().streamMs - *nextStarts >= m_limits.maxDuration.count();
      }
      if (!overBytes && !overTime) {
        break;
      }
      m_diskBytes -= m_segments.front().length;
      gone.push_back(m_segments.front().path);
      m_segments.pop_front();
    }
    if (!gone.empty()) {
      pruneMarksLocked();
    }
  }
  if (!gone.empty()) {
    m_indexChanged.notify_all();  // a cursor behind the new start moves on
    removeFiles(gone);
  }
}

void Tape::pruneMarksLocked() {
  const std::uint64_t start = m_segments.front().start;
  // The time mark and the title in force at the start stay, so the start has a time and a title.
  while (m_timeMarks.size() > 1 && m_timeMarks[1].offset <= start) {
    m_timeMarks.pop_front();
  }
  std::optional<Mark> titleInForce;
  while (!m_marks.empty() && m_marks.front().offset < start) {
    if (m_marks.front().kind == MarkKind::Title) {
      titleInForce = std::move(m_marks.front());
    }
    m_marks.pop_front();
  }
  // The newest title before the start goes back at the front with its old offset, unless a title
  // mark already sits exactly at the start.
  if (titleInForce && (m_marks.empty() || m_marks.front().offset > start || m_marks.front().kind != MarkKind::Title)) {
    m_marks.push_front(std::move(*titleInForce));
  }
}

// Runs on the writer thread. Stopping the queue makes append() drop everything, and cursors woken
// here return Ended. The stop watch is called last, with no lock held.
void Tape::fail(const std::filesystem::path& file, int errorNumber) {
  const std::string message =
      "The tape stopped: " + utf8(file) + " cannot be written: " + std::generic_category().message(errorNumber);
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  {
    std::lock_guard lock(m_queueMutex);
    m_stopWriter = true;
    m_queue.clear();
    m_queuedBytes = 0;
  }
  // What the tape took of a full disk is given back at once.
  std::vector<std::filesystem::path> files;
  {
    std::lock_guard lock(m_indexMutex);
    m_stopped = true;
    m_error = message;
    files = takeSegmentsLocked();
  }
  m_indexChanged.notify_all();
  removeFiles(files);
  if (m_onStop) {
    m_onStop(message);
  }
}

std::vector<std::filesystem::path> Tape::takeSegmentsLocked() {
  std::vector<std::filesystem::path> files;
  for (const Segment& segment : m_segments) {
    files.push_back(segment.path);
  }
  m_segments.clear();
  // m_written is left as it is; only the segment list and the byte count are reset.
  m_diskBytes = 0;
  return files;
}

void Tape::removeFiles(const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files) {
    std::error_code error;
    // On Windows a file a cursor still reads cannot go yet: tried again after the next write.
    if (!std::filesystem::remove(file, error) && error && std::filesystem::exists(file)) {
      m_undeleted.push_back(file);
    }
  }
}

TapeCursor::TapeCursor(std::shared_ptr<Tape> tape, std::uint64_t position)
    : m_tape(std::move(tape)), m_position(position) {}

TapeCursor::~TapeCursor() {
  closeFile();
}

void TapeCursor::closeFile() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  // UINT64_MAX stands for no open segment, since segment numbers start at 0.
  m_fileSegment = UINT64_MAX;
}

TapeCursor::Status TapeCursor::read(std::uint8_t* out, std::size_t size, std::size_t& got,
                                    std::chrono::milliseconds wait) {
  got = 0;
  Tape& tape = *m_tape;
  std::filesystem::path path;
  std::uint64_t segment = 0;
  std::uint64_t within = 0;
  std::uint64_t available = 0;
  {
    std::unique_lock lock(tape.m_indexMutex);
    // Ready when there are flushed bytes past the position, when the position fell behind the
    // start, or when the tape ended.
    const auto ready = [&] {
      return tape.m_closed || tape.m_stopped ||
             (!tape.m_segments.empty() && (m_position < tape.m_written || m_position < tape.m_segments.front().start));
    };
    if (!tape.m_indexChanged.wait_for(lock, wait, ready)) {
      return Status::TimedOut;
    }
    // By this point the files are already removed, so nothing more can be read.
    if (tape.m_closed || tape.m_stopped) {
      closeFile();
      return Status::Ended;
    }
    if (m_position < tape.m_segments.front().start) {
      m_position = tape.m_segments.front().start;
      closeFile();
      return Status::Dropped;
    }
    auto holding = segmentHolding(tape.m_segments, m_position);
    // At the flushed end of its segment, the cursor jumps to a later segment if one exists.
    // Example: a segment covering [0, 5000) followed by one starting at 8000 moves the position to
    // 8000 and returns Gap.
    if (m_position >= holding->start + holding->length) {
      const auto next = std::next(holding);
      if (next == tape.m_segments.end()) {
        return Status::TimedOut;  // not flushed yet
      }
      m_position = next->start;
      closeFile();
      return Status::Gap;
    }
    path = holding->path;
    segment = holding->number;
    within = m_position - holding->start;
    available = holding->length - within;
  }
  // The file stays open across reads of the same segment and is reopened only when the segment
  // changes.
  if (m_fileSegment != segment) {
    closeFile();
    m_file = openTapeFile(path, "rb");
    if (!m_file) {
      return Status::TimedOut;  // dropped meanwhile: the next read finds the new start
    }
    m_fileSegment = segment;
  }
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, available));
  // The cursor seeks on every read, because it may have moved to a new position since the last
  // one.
  if (!seekTapeFile(m_file, within)) {
    closeFile();
    return Status::TimedOut;
  }
  got = std::fread(out, 1, wanted, m_file);
  // fread may return fewer bytes than wanted; the position advances only by what was read.
  m_position += got;
  return got > 0 ? Status::Data : Status::TimedOut;
}

}  // namespace qv::engine::tape
