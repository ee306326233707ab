/*
 * Adapts the playback controller and the window's action callbacks to the media-player port. Stop
 * and volume go to the controller, and every other command goes to a window action. State
 * questions are read from the controller. The shown track is kept here from stationRequested and
 * titleReported.
 */
#include "desktop/window_media_player.h"

#include "playback_controller.h"

#include <utility>

namespace qv::ui {

WindowMediaPlayer::WindowMediaPlayer(playback::PlaybackController& controller, WindowActions actions)
    : m_controller(controller), m_actions(std::move(actions)) {}

void WindowMediaPlayer::stop() {
  // Passed on only while sound is requested, so Stop when idle does nothing.
  if (m_controller.soundRequested()) {
    m_controller.stop();
  }
}

void WindowMediaPlayer::setVolume(int percent) {
  m_controller.setVolume(percent);
}

MediaStatus WindowMediaPlayer::status() const {
  return m_controller.soundRequested() ? MediaStatus::Playing : MediaStatus::Stopped;
}

MediaTrack WindowMediaPlayer::track() const {
  // Serial 0 means no station has been asked for yet, so the track is empty.
  if (m_serial == 0) {
    return {};
  }
  MediaTrack track = splitStreamTitle(m_title.isEmpty() ? m_station : m_title);
  track.album = m_station;
  track.artPath = m_actions.logoFile();
  track.stationSerial = m_serial;
  return track;
}

int WindowMediaPlayer::volume() const {
  return m_controller.volume();
}

bool WindowMediaPlayer::canGoNext() const {
  return m_controller.canGoNext();
}

bool WindowMediaPlayer::canGoPrevious() const {
  return m_controller.canGoPrevious();
}

bool WindowMediaPlayer::canPlay() const {
  return m_controller.activeStationCount() > 0;
}

void WindowMediaPlayer::stationRequested(const QString& name) {
  ++m_serial;
  m_station = name;
  m_title.clear();
}

}  // namespace qv::ui
