// The main window's side of the station list: the panel in `PlaylistPanel`, the program's own
// playlist at start-up and shutdown, and the hand-overs to the parts that play and edit stations.
#include "main_window/main_window.h"

#include "log/error_report.h"
#include "log/lifecycle_log.h"
#include "playback_controller.h"
#include "playlist_commands.h"
#include "station_list/station_list_panel.h"
#include "station_list/stations_list_view.h"
#include "stations/default_playlist.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

void TMainForm::createStationListPanel() {
  // The panel works on the window's own Stations and is placed inside PlaylistPanel.
  StationsPanel = new qv::ui::StationListPanel(Stations, PlaylistPanel);
  auto* layout = new QVBoxLayout(PlaylistPanel);
  // With no margins, the panel fills PlaylistPanel edge to edge.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(StationsPanel);
  // The window keeps direct pointers to the panel's widgets, so its other code, such as
  // recentPlaylistBox and the labels' layout, can reach them without going through the panel.
  PLLeftPanel = StationsPanel->PLLeftPanel;
  TagsListBox = StationsPanel->TagsListBox;
  PLRightPanel = StationsPanel->PLRightPanel;
  StationsList = StationsPanel->StationsList;
  SearchEdit = StationsPanel->SearchEdit;
  ListsListBox = StationsPanel->ListsListBox;

  // Play requests from the panel take the same path as a double click or Enter, with their
  // stopFirst choice.
  connect(StationsPanel, &qv::ui::StationListPanel::playRequested, this, &TMainForm::playSelectedStation);
  // An empty list has nothing to play: the play button shows its dimmed image.
  connect(&Stations, &qv::stations::StationList::rebuilt, this, [this] {
    // The image is changed only when the rebuilt list is empty. A list with stations keeps the
    // play button's image as it was.
    if (Stations.allStations().empty()) {
      PlayStopImage->setImage(QStringLiteral("PngPlay_3"));
    }
  });
  connect(StationsPanel, &qv::ui::StationListPanel::menuDeleteAnswered, this, [this] {
    // After a deletion, the list differs from any playlist file the user saved, and the recent
    // rows are rebuilt to show that.
    UnsavedPL = true;
    m_playlistCommands->RebuildRecentPL();
  });
  connect(StationsPanel, &qv::ui::StationListPanel::editStationRequested, this,
          [this](int editedIndex, const qv::stations::StationEntry& entry) {
            m_playlistCommands->editStation(editedIndex, entry);
          });
  connect(StationsPanel, &qv::ui::StationListPanel::recentPlaylistActivated, this,
          [this](int row) { m_playlistCommands->ListsListBoxDblClick(row); });
  connect(StationsPanel, &qv::ui::StationListPanel::deleteRecentRequested, this,
          [this] { m_playlistCommands->deleteRecentPlaylist(); });
  connect(StationsPanel, &qv::ui::StationListPanel::deleteAllRecentRequested, this,
          [this] { m_playlistCommands->DeleteAll1Click(); });
}

void TMainForm::playSelectedStation(int row, bool stopFirst) {
  playbackController().playStation(row, stopFirst);
  // The rows are repainted at once, so they show the state playStation leaves behind.
  StationsList->viewport()->update();
}

void TMainForm::StationsListDblClick() {
  // A double click stops the stream first. Enter, below, passes false and starts the station
  // without stopping first.
  playSelectedStation(StationsPanel->selectedRow(), true);
}

void TMainForm::StationsListKeyPress() {
  playSelectedStation(StationsPanel->selectedRow(), false);
}

qv::StageOutcome TMainForm::loadStationList() {
  qv::DefaultPlaylistLoad load = qv::loadDefaultPlaylist(qv::defaultPlaylistFile());
  // The flag is set before the status is checked, so a missing or unreadable file also counts as
  // read. Shutdown then writes the list in memory over it.
  m_stationListLoaded = true;
  switch (load.status) {
    case qv::DefaultPlaylistLoad::Status::Missing:
      return qv::StageOutcome::Done;
    case qv::DefaultPlaylistLoad::Status::Unreadable:
      // The file was renamed aside (or, failing that, is left alone by the save).
      qv::showError(load.error);
      return qv::StageOutcome::Failed;
    case qv::DefaultPlaylistLoad::Status::Loaded:
      break;
  }
  // PlaylistPath and the stations are replaced only when the file was read.
  PlaylistPath = load.PlaylistPath;
  Stations.replaceAll(std::move(load.stations));
  // activeStation gives null when CurrentStation points at no entry. The station label and both
  // level labels are then cleared.
  if (const qv::stations::StationEntry* current = Stations.activeStation(Stations.CurrentStation)) {
    StationLabel->setText(current->Name);
  } else {
    StationLabel->clear();
    leftLevel->clear();
    rightLevel->clear();
  }
  return qv::StageOutcome::Done;
}

// The whole list is written, also while a filter shows only part of it.
qv::StageOutcome TMainForm::saveStationList(QStringList& failures) {
  // Before loadStationList has run, the list in memory is not the stored one. Writing it would
  // replace the stored stations, possibly with an empty list.
  if (!m_stationListLoaded) {
    qCInfo(lcLifecycle)
        << "close: default playlist skipped: the station list was not read at start-up, so the stored one is kept";
    return qv::StageOutcome::Done;
  }
  // The whole allStations list is written, together with PlaylistPath, to the program's own
  // playlist file.
  const QString error = qv::saveDefaultPlaylist(qv::defaultPlaylistFile(), PlaylistPath, Stations.allStations());
  if (!error.isEmpty()) {
    failures.append(error);
    return qv::StageOutcome::Failed;
  }
  return qv::StageOutcome::Done;
}
