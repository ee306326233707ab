#pragma once

#include "desktop/media_player_port.h"

#include <QString>

#include <functional>

namespace qv::playback {
class PlaybackController;
}

namespace qv::ui {

//! The player as the media keys and the desktop's media controls see it. Playback questions and
//! Stop go to the controller; the rest is what the main window's own buttons do (`WindowActions`).
//! GUI thread only.
class WindowMediaPlayer final : public MediaPlayerPort {
 public:
  //! The window's actions: the navigation and play/stop buttons (which also repaint the list),
  //! bringing the window back, closing the program and the logo file shown now.
  struct WindowActions {
    std::function<void()> previous;
    std::function<void()> playStop;
    std::function<void()> next;
    std::function<void()> raise;
    std::function<void()> quit;
    std::function<QString()> logoFile;
  };

  WindowMediaPlayer(playback::PlaybackController& controller, WindowActions actions);

  void next() override { m_actions.next(); }
  void previous() override { m_actions.previous(); }
  void playStop() override { m_actions.playStop(); }
  void stop() override;
  void raise() override { m_actions.raise(); }
  void quit() override { m_actions.quit(); }
  void setVolume(int percent) override;

  MediaStatus status() const override;
  MediaTrack track() const override;
  int volume() const override;
  bool canGoNext() const override;
  bool canGoPrevious() const override;
  bool canPlay() const override;

  //! Another station was asked for: its name stands as the title until its first title report.
  void stationRequested(const QString& name);
  void titleReported(const QString& title) { m_title = title; }

 private:
  playback::PlaybackController& m_controller;
  WindowActions m_actions;
  quint64 m_serial = 0;
  QString m_station;
  QString m_title;
};

}  // namespace qv::ui
