#pragma once

// The tape: the compressed bytes of the station playing, as they reach its decoder, kept in a ring
// of files for the last minutes, with an index of marks (stream time, titles, discontinuities), so
// that what was heard can be saved afterwards. Free of Qt.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv::engine::tape {

//! Bytes a second the byte bound assumes when none is given: 320 kbit/s, the most stations send.
inline constexpr std::uint64_t kAssumedBytesPerSecond = 40000;
inline constexpr std::uint32_t kMaxMinutes = 240;

struct TapeLimits {
  //! Audio older than this (in stream time, from the time marks) is dropped, a segment at a time.
  std::chrono::milliseconds maxDuration{std::chrono::minutes(30)};
  //! Bytes on disk at most; 0: maxDuration at kAssumedBytesPerSecond.
  std::uint64_t maxBytes = 0;
  //! Size of one segment file; 0: an eighth of maxBytes, between 4 KiB and 4 MiB.
  std::uint64_t segmentBytes = 0;
  //! What may wait in memory for the writer thread; more is dropped and marked as a gap.
  std::size_t queueBytes = 1024 * 1024;
};

enum class MarkKind : std::uint8_t {
  Title,          //!< a new title is heard from `offset` on
  Discontinuity,  //!< a new section starts at `offset` (an HLS discontinuity: format may change)
  Gap,            //!< bytes before `offset` are missing (the writer fell behind, or a segment was lost)
};

struct Mark {
  MarkKind kind = MarkKind::Title;
  std::uint64_t offset = 0;  //!< byte of the stream as handed to the decoder, from 0
  std::string title;         //!< Title marks
  bool operator==(const Mark&) const = default;
};

//! The audio decoded from byte `offset` on starts `streamMs` after the stream's first audio.
struct TimeMark {
  std::uint64_t offset = 0;
  std::int64_t streamMs = 0;
  bool operator==(const TimeMark&) const = default;
};

//! Told once, on the tape's writer thread, when a write fails: the tape has stopped (its files
//! are gone) and the text says which file and why. It must return at once.
using StopWatch = std::function<void(const std::string& message)>;

class TapeCursor;

//! One station's tape: a writer thread takes the bytes from a bounded queue and writes them to
//! segment files in its folder; the oldest segment goes once the tape holds more than its bounds.
//! Threads: append() from one producer at a time (the stream's decoder thread); marks from any
//! thread; readers (cursors, the index) from any thread. Nothing here waits for the disk except
//! the writer thread and a cursor's read.
//!
//! Locks: m_queueMutex (the queue) and m_indexMutex (segments, marks, state) are leaves, never
//! held together; no disk call is made under m_queueMutex, and no callback runs under either.
class Tape : public std::enable_shared_from_this<Tape> {
 public:
  //! Creates `folder` (its parents must exist or be creatable) and starts the writer thread;
  //! null with the reason in `error` when the folder cannot be made.
  static std::shared_ptr<Tape> create(const std::filesystem::path& folder, const TapeLimits& limits, StopWatch onStop,
                                      std::string* error = nullptr);
  ~Tape();
  Tape(const Tape&) = delete;
  Tape& operator=(const Tape&) = delete;

  // ---- the producer ----
  //! Queues a copy of the next bytes; never waits for the disk. When the queue is full they are
  //! dropped and a Gap mark tells where. Nothing happens once the tape is closed or stopped.
  void append(const std::uint8_t* data, std::size_t size);
  //! Bytes handed to append() so far (dropped ones included): the offset of the next byte.
  std::uint64_t appendedBytes() const;

  // ---- marks, from any thread; offsets may run ahead of append() ----
  //! A title change heard from `offset` on; the same title as the one before is no change.
  void markTitle(std::uint64_t offset, std::string title);
  void markDiscontinuity(std::uint64_t offset);
  //! Kept in the order of offsets; an older or equal offset than the newest time mark is ignored.
  void markTime(std::uint64_t offset, std::int64_t streamMs);

  // ---- readers ----
  //! The oldest byte still on tape.
  std::uint64_t startOffset() const;
  //! One past the newest byte written to disk (readable).
  std::uint64_t endOffset() const;
  std::uint64_t bytesOnDisk() const;
  std::size_t segmentCount() const;
  //! Title, discontinuity and gap marks of what is on tape, in the order of offsets; the title
  //! mark that was in force at the start of the tape is kept too.
  std::vector<Mark> marks() const;
  std::vector<TimeMark> timeMarks() const;
  //! Stream time of the audio decoded from `offset` (the nearest time mark at or before it).
  std::optional<std::int64_t> timeAt(std::uint64_t offset) const;
  //! The newest title mark at or before `offset`.
  std::optional<Mark> titleAt(std::uint64_t offset) const;
  //! Reads from `offset` (moved up to startOffset() when older).
  std::unique_ptr<TapeCursor> openCursor(std::uint64_t offset);

  //! True once a write failed; error() says which file and why.
  bool stopped() const;
  std::string error() const;
  bool closed() const;
  const std::filesystem::path& folder() const { return m_folder; }

  //! Ends the writer thread (what is queued is not written), deletes the files and wakes every
  //! cursor. Idempotent; the destructor calls it.
  void close();

  //! Waits up to `limit` until everything appended so far is on disk (or the tape stopped or
  //! closed); true when it is. For tests and for a recorder that wants the newest bytes.
  bool waitWritten(std::chrono::milliseconds limit) const;

 private:
  friend class TapeCursor;
  struct Chunk {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  struct Segment {
    std::uint64_t number;
    std::uint64_t start;
    std::uint64_t length;  // written and flushed
    std::filesystem::path path;
  };

  Tape(std::filesystem::path folder, const TapeLimits& limits, StopWatch onStop);
  void run();
  //! Writer thread: writes one chunk, starting segments and dropping old ones as needed; false on
  //! a write error (the tape is then stopped).
  bool writeChunk(const Chunk& chunk);
  bool startSegment(std::uint64_t offset);
  bool flushCurrent();
  //! Writer thread: drops the oldest segments while the tape is over its time bound, or until
  //! `incoming` more bytes fit in its byte bound.
  void dropOldSegments(std::uint64_t incoming);
  //! Under m_indexMutex: forgets marks before the start of the tape.
  void pruneMarksLocked();
  std::optional<std::int64_t> timeAtLocked(std::uint64_t offset) const;
  void fail(const std::filesystem::path& file, int errorNumber);
  //! Writer thread: the file being written, for a message.
  std::filesystem::path currentPath() const;
  //! Under m_indexMutex: forgets every segment and hands back their files, to remove unlocked.
  std::vector<std::filesystem::path> takeSegmentsLocked();
  void removeFiles(const std::vector<std::filesystem::path>& files);

  const std::filesystem::path m_folder;
  TapeLimits m_limits;      // read-only after construction
  StopWatch m_onStop;       // read-only; called on the writer thread
  std::mutex m_closeMutex;  // close() on two threads: held while the writer is joined (it never takes it)
  std::thread m_writer;     // m_closeMutex, once started
  std::atomic<std::thread::id> m_writerId{};

  // The producer's side.
  mutable std::mutex m_queueMutex;
  std::condition_variable m_queueChanged;  // the writer waits on it
  std::deque<Chunk> m_queue;               // m_queueMutex
  std::size_t m_queuedBytes = 0;           // m_queueMutex
  std::uint64_t m_appended = 0;            // m_queueMutex
  bool m_stopWriter = false;               // m_queueMutex

  // The index, shared with readers.
  mutable std::mutex m_indexMutex;
  mutable std::condition_variable m_indexChanged;  // new bytes on disk, stop or close
  std::deque<Segment> m_segments;                  // m_indexMutex
  std::uint64_t m_diskBytes = 0;                   // m_indexMutex
  std::deque<Mark> m_marks;                        // m_indexMutex, in offset order
  std::deque<TimeMark> m_timeMarks;                // m_indexMutex, in offset order
  std::string m_lastTitle;                         // m_indexMutex
  bool m_hasTitle = false;                         // m_indexMutex
  bool m_stopped = false;                          // m_indexMutex
  bool m_closed = false;                           // m_indexMutex
  std::string m_error;                             // m_indexMutex
  std::uint64_t m_written = 0;                     // m_indexMutex: offset after the last byte written

  // Writer thread only.
  std::FILE* m_file = nullptr;
  std::uint64_t m_nextSegment = 0;
  std::uint64_t m_fileLength = 0;  // bytes written to m_file, flushed or not
  bool m_wroteAny = false;
  std::uint64_t m_writeEnd = 0;                    // the offset after the last byte written
  std::vector<std::filesystem::path> m_undeleted;  // segments whose removal failed (a reader had them open)
};

//! Reads a tape from an offset on, following it live. Used by one thread at a time.
class TapeCursor {
 public:
  enum class Status : std::uint8_t {
    Data,      //!< `got` bytes read
    TimedOut,  //!< nothing new within the wait
    Dropped,   //!< the position fell off the tape's start: moved to the oldest byte, nothing read
    Gap,       //!< bytes are missing here: moved to where the tape goes on, nothing read
    Ended,     //!< the tape was closed or stopped and everything on it was read
  };

  ~TapeCursor();
  TapeCursor(const TapeCursor&) = delete;
  TapeCursor& operator=(const TapeCursor&) = delete;

  //! Reads up to `size` bytes, waiting up to `wait` for the first one.
  Status read(std::uint8_t* out, std::size_t size, std::size_t& got, std::chrono::milliseconds wait);
  std::uint64_t position() const { return m_position; }

 private:
  friend class Tape;
  TapeCursor(std::shared_ptr<Tape> tape, std::uint64_t position);
  void closeFile();

  std::shared_ptr<Tape> m_tape;
  std::uint64_t m_position;
  std::FILE* m_file = nullptr;
  std::uint64_t m_fileSegment = UINT64_MAX;
};

}  // namespace qv::engine::tape
