#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

namespace qv::settings {
class SettingsModel;
}
namespace qv::stations {
struct StationEntry;
}

namespace qv::playback {

class PlaybackController;
class RecordingWorker;
class RecordingInbox;
struct RecordingEvent;

//! "Keep this song" and "Record" on the station playing, cut from its tape. The menus, the tray,
//! the popup and the keys call these; the files are written on a worker thread of its own, so the
//! GUI thread never waits for the disk. A station change, a stop or the end of the stream ends
//! both (the open file is closed and kept); a write error (a full disk) stops the recording with
//! one failed() message and the station plays on. Settings come from the model when a recording
//! starts: RecordingFolder, RecordingPattern, RecordingDropFirst. GUI thread only.
class RecordingControl : public QObject {
  Q_OBJECT

 public:
  RecordingControl(PlaybackController& controller, qv::settings::SettingsModel& settings, QObject* parent = nullptr);
  ~RecordingControl() override;

  //! Saves the song playing now, from the title mark where it began (or the tape's start, told by
  //! said()) to its end, the next title change, into one file. Nothing while a song is being kept.
  void keepThisSong();
  //! Record: from now on one file per title until turned off or the station changes.
  void setRecording(bool on);
  bool isKeeping() const { return m_keeping != 0; }
  bool isRecording() const { return m_recording != 0; }

  //! The folder recordings go to: the setting, or Quorventale in the user's music folder.
  QString folder() const;
  static QString defaultFolder();

  //! Tests: how long finishing waits for the tape's queue to reach the disk.
  void setSettle(std::chrono::milliseconds settle);

 signals:
  void stateChanged(bool keeping, bool recording);
  //! A file was closed and named; `path` is where it is.
  void fileSaved(const QString& path);
  //! A recording stopped on an error ("Recording stopped: …" with the file and the reason). Once
  //! per recording; playback goes on.
  void failed(const QString& message);
  //! Something worth telling that is no error, in the interface's language.
  void said(const QString& message);

 private:
  Q_INVOKABLE void drainEvents();
  void handle(const RecordingEvent& event);
  //! Starts a recording of the current stream's tape; the job's id, or 0 when there is none.
  std::uint64_t start(bool keepSong);
  void endAll();
  void setState(std::uint64_t keeping, std::uint64_t recording);

  PlaybackController& m_controller;
  qv::settings::SettingsModel& m_settings;
  QString m_stationLink;        // of the station asked for last
  std::uint64_t m_keeping = 0;  // the id of the job keeping a song, 0 for none
  std::uint64_t m_recording = 0;
  std::uint64_t m_nextId = 1;
  std::shared_ptr<RecordingInbox> m_inbox;    // shared with the worker's events
  std::unique_ptr<RecordingWorker> m_worker;  // last: joined first
};

}  // namespace qv::playback
