// The main window's image buttons: their hover images, their clicks and the playlist menu.
#include "main_window/main_window.h"

#include "desktop/popup.h"
#include "image_button.h"
#include "link_label.h"
#include "playback_controller.h"

#include <QAction>
#include <QMenu>

using qv::ui::ImageButton;
using qv::ui::Pointer;
using qv::ui::SkinButton;

void TMainForm::connectButtons() {
  // Each hover rule calls buttonState when the pointer enters or leaves, so the image follows the
  // state at that moment rather than when the button was wired.
  const auto wire = [this](ImageButton* button, SkinButton which, void (TMainForm::*click)()) {
    button->setHoverRules([this, which] { return qv::ui::hoverImage(which, Pointer::Enter, buttonState()); },
                          [this, which] { return qv::ui::hoverImage(which, Pointer::Leave, buttonState()); });
    // The click calls the given member function on this window through the pointer-to-member.
    connect(button, &ImageButton::clicked, this, [this, click] { (this->*click)(); });
  };
  wire(CloseImage, SkinButton::Close, &TMainForm::CloseImageClick);
  wire(MinimizeImage, SkinButton::Minimize, &TMainForm::MinimizeImageClick);
  wire(SmallImage, SkinButton::Small, &TMainForm::SmallImageClick);
  wire(OntopImage, SkinButton::Ontop, &TMainForm::OntopImageClick);
  wire(iMenu, SkinButton::Menu, &TMainForm::iMenuClick);
  wire(SettingsImage, SkinButton::Settings, &TMainForm::SettingsImageClick);
  wire(EQImage, SkinButton::EQ, &TMainForm::EQImageClick);
  wire(PlayStopImage, SkinButton::PlayStop, &TMainForm::PlayStopImageClick);
  wire(PreviousImage, SkinButton::Previous, &TMainForm::PreviousImageClick);
  wire(NextImage, SkinButton::Next, &TMainForm::NextImageClick);
  wire(MuteImage, SkinButton::Mute, &TMainForm::MuteImageClick);

  // Clicks, entering and leaving on the track and station labels each go to their own handler.
  connect(TrackLabel, &qv::ui::LinkLabel::clicked, this, [this] { TrackLabelClick(); });
  connect(TrackLabel, &qv::ui::LinkLabel::entered, this, [this] { TrackLabelMouseEnter(); });
  connect(TrackLabel, &qv::ui::LinkLabel::left, this, [this] { TrackLabelMouseLeave(); });
  connect(StationLabel, &qv::ui::LinkLabel::clicked, this, [this] { StationLabelClick(); });
  connect(StationLabel, &qv::ui::LinkLabel::entered, this, [this] { StationLabelMouseEnter(); });
  connect(StationLabel, &qv::ui::LinkLabel::left, this, [this] { StationLabelMouseLeave(); });
  // StatusLabel takes clicks and does nothing with them.

  connect(popOpenPL, &QAction::triggered, this, [this] { popOpenPLClick(); });
  connect(popSavePlaylist, &QAction::triggered, this, [this] { popSavePlaylistClick(); });
  connect(popAddStation, &QAction::triggered, this, [this] { popAddStationClick(); });
}

// Collects the state the hover images depend on. With no active stations lastStationIndex is -1;
// with five it is 4.
qv::ui::ButtonState TMainForm::buttonState() const {
  qv::ui::ButtonState state;
  state.onTop = alwaysOnTop();
  state.streamActive = m_controller->streamActive();
  state.streamMuted = m_controller->streamMuted();
  state.loopStations = m_model.value(qv::settings::LoopStations);
  state.currentStation = Stations.CurrentStation;
  state.lastStationIndex = Stations.activeCount() - 1;
  return state;
}

bool TMainForm::alwaysOnTop() const {
  return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// The flag is changed only when it differs, but the image is set every time, so a call with the
// current value just brings the button image in line. On top shows PngUntop_2, otherwise PngTop_2.
void TMainForm::setAlwaysOnTop(bool onTop) {
  if (onTop != alwaysOnTop()) {
    // Changing a window flag hides a shown window; it comes back where it was.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) {
      show();
    }
  }
  OntopImage->setImage(QLatin1String(onTop ? "PngUntop_2" : "PngTop_2"));
}

void TMainForm::CloseImageClick() {
  close();
}

void TMainForm::OntopImageClick() {
  setAlwaysOnTop(!alwaysOnTop());
}

void TMainForm::SettingsImageClick() {
  // Nothing happens while no settings window exists.
  if (SettingsForm) {
    SettingsForm->show();
    SettingsForm->raise();
    SettingsForm->activateWindow();
  }
}

// The panel's visibility is not shown on the button.
void TMainForm::EQImageClick() {
  // Toggles the panel: a hidden panel is shown and a shown one is hidden.
  EQPanel->setVisible(EQPanel->isHidden());
}

void TMainForm::iMenuClick() {
  // Opens the playlist menu at the button's bottom-left corner, mapped to screen coordinates.
  PlaylistButtonPopup->popup(iMenu->mapToGlobal(QPoint(0, iMenu->height())));
}
