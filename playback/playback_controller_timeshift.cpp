// Timeshift: with the tape on, pause keeps receiving, the audio heard moves back and forth on the
// tape and returns to live. The engine does the work; this keeps the view of it.
#include "playback_controller.h"

#include "engine.h"
#include "now_playing.h"

#include <QTimer>

namespace qv::playback {

void PlaybackController::pauseResume() {
  qv::engine::TimeshiftPosition position;
  if (m_stream == 0 || !qv::engine::channelGetTimeshift(m_stream, &position) || !position.available) {
    playStop();  // without a tape the play control means what it always did
    return;
  }
  if (qv::engine::channelIsActive(m_stream) == qv::engine::ChannelState::Paused) {
    qv::engine::channelPlay(m_stream);
  } else {
    qv::engine::channelPause(m_stream);
  }
  updateTimeshift();
}

void PlaybackController::seekBy(int seconds) {
  if (m_stream != 0 && qv::engine::channelSeek(m_stream, seconds)) {
    updateTimeshift();
  }
}

void PlaybackController::goLive() {
  if (m_stream != 0 && qv::engine::channelGoLive(m_stream)) {
    updateTimeshift();
  }
}

void PlaybackController::updateTimeshift() {
  qv::engine::TimeshiftPosition position;
  TimeshiftView view;
  QString title;
  if (m_stream != 0 && qv::engine::channelGetTimeshift(m_stream, &position) && position.available) {
    view.available = true;
    view.live = position.live;
    view.paused = qv::engine::channelIsActive(m_stream) == qv::engine::ChannelState::Paused;
    view.behindSeconds = position.behindSeconds;
    view.extentSeconds = position.extentSeconds;
    view.positionSeconds = position.positionSeconds;
    view.movedToOldest = position.movedToOldest;
    title = QString::fromStdString(position.title);
  }
  const bool wasShifted = !m_timeshift.live;
  if (view != m_timeshift) {
    m_timeshift = view;
    emit timeshiftChanged(m_timeshift);
  }
  // Behind live the title is the one of the place heard; back at live, the station's own.
  if (!view.live && !title.isEmpty() && title != m_title) {
    handleReport(StatusReport::title(title));
  } else if (view.live && wasShifted) {
    readNowPlaying();
  }
  const bool follow = view.available && (!view.live || view.paused);
  if (follow && !m_timeshiftTimer->isActive()) {
    m_timeshiftTimer->start();
  } else if (!follow) {
    m_timeshiftTimer->stop();
  }
}

}  // namespace qv::playback
