// The main window's playlist menu and file drops, handed to its playlist commands.
#include "main_window/main_window.h"

#include "playlist_commands.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>

void TMainForm::clearStationSearch() {
  SearchEdit->clear();
}

void TMainForm::setStationLogo(const QPixmap& logo, const QString& file) {
  LogoImage->setPixmap(logo);
  setStationLogoFile(file);
}

// The same skin image that assignStartImages puts in the logo at start-up.
QPixmap TMainForm::defaultStationLogo() const {
  return m_skin.image(QStringLiteral("PngStationLogo4"));
}

void TMainForm::popOpenPLClick() {
  m_playlistCommands->popOpenPLClick();
}

void TMainForm::popSavePlaylistClick() {
  m_playlistCommands->popSavePlaylistClick();
}

void TMainForm::popAddStationClick() {
  m_playlistCommands->popAddStationClick();
}

// Any drag that carries URLs is accepted here; whether its files are taken is decided only on the
// drop.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  }
}

// The drop counts as accepted only when dropFiles reports true.
void TMainForm::dropEvent(QDropEvent* event) {
  if (m_playlistCommands->dropFiles(*event->mimeData())) {
    event->acceptProposedAction();
  }
}
