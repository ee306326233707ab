// The main window's keys: seen before the focused control, acting through the buttons' handlers.
#include "main_window/main_window.h"

#include "keys.h"
#include "playback_controller.h"
#include "settings/settings_values.h"
#include "volume_rules.h"

#include <QGuiApplication>
#include <QKeyEvent>

// The return value tells the caller whether the key was taken; the actions run through the same
// handlers as the buttons, so a key and a click behave alike.
bool TMainForm::FormKeyDown(const QKeyEvent& event) {
  // The station list and the recent list move their selection with these keys themselves.
  const QWidget* focused = focusWidget();
  const bool onPlainList = focused && (focused->objectName() == QLatin1String("StationsList") ||
                                       focused->objectName() == QLatin1String("ListsListBox"));
  // decideKey also gets the mouse buttons held right now and whether sound is requested; it
  // returns the actions to run, in order, and whether the key is consumed.
  const qv::ui::KeyDecision decision =
      qv::ui::decideKey(event.key(), event.modifiers(), QGuiApplication::mouseButtons(), onPlainList,
                        playbackController().soundRequested());

  // Read once, so that every volume action from this one key uses the same step.
  const int step = m_model.value(qv::settings::KeyboardStep);
  for (const qv::ui::KeyAction action : decision.actions) {
    switch (action) {
      case qv::ui::KeyAction::VolumeUp:
      case qv::ui::KeyAction::VolumeDown: {
        qv::playback::PlaybackController& controller = playbackController();
        const auto key =
            action == qv::ui::KeyAction::VolumeUp ? qv::playback::VolumeKey::Raise : qv::playback::VolumeKey::Lower;
        // The controller's volumeChanged signal then moves the volume bar through showVolume.
        controller.setVolume(qv::playback::volumeAfterKey(controller.volume(), key, step));
        break;
      }
      case qv::ui::KeyAction::Next:
        NextImageClick();
        break;
      case qv::ui::KeyAction::Previous:
        PreviousImageClick();
        break;
      case qv::ui::KeyAction::Play:
        Play();
        // Found by object name; when no such child exists, the repaint is skipped.
        if (QWidget* stations = findChild<QWidget*>(QStringLiteral("StationsList"))) {
          stations->update();
        }
        break;
      case qv::ui::KeyAction::Stop:
        playbackController().stop();
        break;
      case qv::ui::KeyAction::Mute:
        MuteImageClick();
        break;
      case qv::ui::KeyAction::ShowSettings:
        SettingsImageClick();
        break;
      case qv::ui::KeyAction::TogglePlaylist:
        // Flips visibility: a hidden panel is shown, a shown one is hidden.
        PlaylistPanel->setVisible(PlaylistPanel->isHidden());
        break;
    }
  }
  // Returned as decideKey gave it, whether or not any action ran.
  return decision.consumed;
}
