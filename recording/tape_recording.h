#pragma once
// Feeds a SplitRecorder from a station's tape as it grows: the command-line tool's record and the
// player's "Keep this song" and "Record" share it.

#include "split_recorder.h"
#include "tape.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::recording {

struct TapeRecordingOptions {
  //! What every recorder of the recording starts from (folder, station, pattern, dropPartialFirst).
  RecorderOptions base;
  std::string contentType;  //!< the stream's, to tell its container when the bytes leave it open
  //! Keep this song: start at the newest title mark, the title shown (or the tape's start when the
  //! song began before it) and end at the next title change. Otherwise the recording
  //! starts at `startOffset` and goes on until finish().
  bool keepSong = false;
  std::uint64_t startOffset = 0;  //!< moved up to the tape's start when older
};

//! One recording out of one tape. A discontinuity of the stream (the format may change there) or
//! a stretch the tape could not keep ends one recorder and starts the next where the stream goes
//! on. Used by one thread at a time; the callbacks are made on it.
class TapeRecording {
 public:
  using FileCallback = std::function<void(const RecordedFile&)>;
  using ErrorCallback = std::function<void(const RecordingError&)>;
  //! The recording skips bytes the tape could not keep, up to `resumeAt`.
  using SkipCallback = std::function<void(std::uint64_t resumeAt)>;

  TapeRecording(std::shared_ptr<qv::engine::tape::Tape> tape, TapeRecordingOptions options, FileCallback onFile,
                ErrorCallback onError, SkipCallback onSkip = {});
  ~TapeRecording();
  TapeRecording(const TapeRecording&) = delete;
  TapeRecording& operator=(const TapeRecording&) = delete;

  //! Takes what the tape has now, waiting up to `wait` for it.
  void pump(std::chrono::milliseconds wait);
  //! Takes the rest of the tape (waiting up to `settle` for what is queued to reach the disk) and
  //! closes the last file.
  void finish(std::chrono::milliseconds settle = std::chrono::seconds(2));

  bool failed() const { return m_failed; }
  //! True once nothing more will be recorded: finished, failed, the kept song is whole, or the
  //! tape was closed or stopped and all of it was read.
  bool ended() const;
  //! Keep this song: the song began before the tape's oldest byte, so it is kept from there.
  bool beganBeforeTape() const { return m_beganBeforeTape; }
  //! The stream offset the recording started at.
  std::uint64_t startOffset() const { return m_startOffset; }

 private:
  bool read(std::chrono::milliseconds wait);
  void endSection();
  void feed(bool final);
  std::uint64_t nextDiscontinuity() const;
  bool startRecorder(bool final);
  //! The stream's first bytes (up to where this section starts), where Ogg and FLAC keep their
  //! headers; empty when the tape no longer holds them.
  std::vector<std::uint8_t> streamHead() const;

  std::shared_ptr<qv::engine::tape::Tape> m_tape;
  TapeRecordingOptions m_options;
  FileCallback m_onFile;
  ErrorCallback m_onError;
  SkipCallback m_onSkip;
  std::unique_ptr<qv::engine::tape::TapeCursor> m_cursor;
  std::unique_ptr<SplitRecorder> m_recorder;
  std::vector<std::uint8_t> m_buffer;   // one read from the tape
  std::vector<std::uint8_t> m_pending;  // read from the tape, not yet handed to a recorder
  std::uint64_t m_startOffset = 0;
  std::uint64_t m_pendingStart = 0;  // its stream offset
  std::uint64_t m_sectionStart = 0;
  std::uint64_t m_titlesUpTo = 0;  // title marks up to here are the recorder's
  int m_sections = 0;
  bool m_failed = false;
  bool m_songDone = false;   // keep this song: its recorder ended at the next title
  bool m_tapeEnded = false;  // the cursor read the last byte of a closed or stopped tape
  bool m_finished = false;
  bool m_beganBeforeTape = false;
};

}  // namespace qv::recording
