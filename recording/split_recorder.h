#pragma once
// Turns a station's compressed byte stream and its title changes into one file per song, in the
// stream's own format, never re-encoded.

#include "boundary_scanner.h"
#include "container.h"
#include "file_names.h"
#include "header_collector.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::recording {

class RecordingFile;

struct RecorderOptions {
  std::filesystem::path folder;  //!< where the files go; it must exist
  Container container = Container::Unknown;
  std::string station;      //!< the station's name, UTF-8
  std::string stationLink;  //!< its link, for the comment tag
  std::string namePattern = std::string(kDefaultNamePattern);
  std::string initialTitle;           //!< the title playing at the first byte
  std::uint64_t firstByteOffset = 0;  //!< the stream offset of the first byte appended
  bool dropPartialFirst = false;      //!< the song playing when the recording starts is not kept
  bool singleSong = false;            //!< "keep this song": one file, ended by the first title change
  //! The clock for {date}, {time} and the date tag (the local time a file starts); tests fix it.
  std::function<std::time_t()> clock;
};

struct RecordedFile {
  std::filesystem::path path;
  std::string title;            //!< the stream title it was recorded under
  std::uint64_t firstByte = 0;  //!< its span of the stream: [firstByte, endByte)
  std::uint64_t endByte = 0;
};

struct RecordingError {
  std::string message;  //!< what failed and why, for the user ("… cannot be written: No space left on device")
  std::filesystem::path path;
};

//! Fed from one thread (any but the audio callback or the GUI thread: closing a file remuxes and
//! writes tags). A file opens at the first frame or page at or after each title mark (never at a
//! broken one), takes every byte of the stream up to the next cut, and on closing gets its tags
//! and its name, never replacing a file. The callbacks are made on the feeding thread. After an
//! error (a write that failed, a full disk, 64 KiB of a stream of which nothing could be kept) the
//! recorder reports it once, removes the unfinished file and ignores what comes; files closed
//! before stay. A callback must not call into the recorder, and must outlive it: the destructor
//! finishes the recording.
class SplitRecorder {
 public:
  using FileCallback = std::function<void(const RecordedFile&)>;
  using ErrorCallback = std::function<void(const RecordingError&)>;

  SplitRecorder(RecorderOptions options, FileCallback onFile, ErrorCallback onError);
  ~SplitRecorder();
  SplitRecorder(const SplitRecorder&) = delete;
  SplitRecorder& operator=(const SplitRecorder&) = delete;

  //! The first bytes of the stream (from its start, its header pages whole), when the recording
  //! starts later: Ogg and FLAC send their headers there only. Nothing of them is recorded. Without
  //! them such a stream is recorded from its next logical stream on, or `finish` reports an error.
  void learnHeaders(const std::uint8_t* data, std::size_t size);

  void append(const std::uint8_t* data, std::size_t size);

  //! The stream's title changes at stream offset `atByte` (earlier or later than the bytes
  //! appended so far). The song before ends at the first cut point at or after it; the title it
  //! already had, sent again, ends nothing. A change before the first byte names the song then
  //! playing.
  void titleChanged(std::string title, std::uint64_t atByte);

  //! Ends the recording: the open file is closed and kept. Called by the destructor too.
  void finish();

  bool failed() const { return m_failed; }
  //! True once nothing more will be recorded: finished, failed, or the kept song is whole.
  bool ended() const { return m_ended; }

 private:
  struct Mark {
    std::string title;
    std::uint64_t atByte = 0;
  };

  void onUnit(const Unit& unit);
  bool openFile(const Unit& unit);
  void writeUnit(const Unit& unit);
  void writeHeldHeaders();
  void noteGranule(const Unit& unit);
  bool writeFlacLength();
  bool writeBytes(const Unit& unit);
  void closeFile();
  void fail(std::string message);
  void failFile(const std::string& error);  // fail() naming the song being written

  RecorderOptions m_options;
  FileCallback m_onFile;
  ErrorCallback m_onError;
  std::unique_ptr<BoundaryScanner> m_scanner;
  HeaderCollector m_headers;
  std::deque<Mark> m_marks;
  std::string m_title;      // of the song being recorded or waited for
  bool m_firstSong = true;  // still the song playing when recording began
  std::unique_ptr<RecordingFile> m_file;
  RecordedFile m_current;
  std::time_t m_fileStart = 0;
  std::map<std::uint32_t, std::uint32_t> m_oggSequence;  // next page number per logical stream
  std::map<std::uint32_t, std::uint64_t> m_lastGranule;  // of the last audio page seen, per stream
  std::map<std::uint32_t, std::uint64_t> m_granuleBase;  // taken off the open file's granules
  std::uint64_t m_flacSamples = 0;                       // in the open file's FLAC frames
  std::vector<std::uint8_t> m_scratch;
  std::vector<std::vector<std::uint8_t>> m_heldHeaders;  // a new Ogg stream's, not yet followed by audio
  bool m_recordedAny = false;
  bool m_sawAudio = false;
  bool m_missedHeaders = false;  // audio came that could not start a file without the headers
  bool m_failed = false;
  bool m_ended = false;
};

}  // namespace qv::recording
