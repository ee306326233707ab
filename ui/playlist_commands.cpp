/*
 * Carries out the main window's playlist actions: opening, merging or replacing playlists, saving
 * the list shown, adding and editing stations, dropped files, the recent-playlists box and the
 * current station's logo. It reaches the window only through PlaylistWindow, which lends it the
 * station list, the playlist path and the unsaved flag. Opening is handed to m_opener, whose
 * callbacks come back here for the search reset, the questions, the save and the recent rebuild.
 * The questions themselves sit in `dialogs`, which the constructor fills with message boxes and
 * file dialogs. m_recent holds the recent list, and fillRecentRows copies it into the window's
 * list box after each change.
 */
#include "playlist_commands.h"

#include "addedit.h"
#include "file_dialogs.h"
#include "files/paths.h"
#include "interface_texts.h"
#include "log/error_report.h"
#include "log/lifecycle_log.h"
#include "logo_cache.h"
#include "playlist_export.h"
#include "settings/settings_model.h"
#include "settings/settings_values.h"
#include "station_list/station_row_delegate.h"
#include "station_list/station_rows_model.h"
#include "stations/station_list.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace qv::ui {
namespace {

// Yes, No and Cancel keep their standard roles but carry the add, replace and cancel captions. Any
// other way of closing the box, such as Escape, counts as Cancel.
playlists::MergeAnswer askMergeOrReplace(QWidget* parent, const QString& cancelText) {
  QMessageBox box(QMessageBox::Question, qv::l_mergecaption, qv::l_mergequestion,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Yes)->setText(qv::l_mergeadd);
  box.button(QMessageBox::No)->setText(qv::l_mergereplace);
  box.button(QMessageBox::Cancel)->setText(cancelText);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return playlists::MergeAnswer::Add;
    case QMessageBox::No:
      return playlists::MergeAnswer::Replace;
    default:
      return playlists::MergeAnswer::Cancel;
  }
}

// Closing the box without a choice gives Cancel, like the Cancel button.
playlists::SaveAnswer askSaveFirst(QWidget* parent) {
  switch (QMessageBox::question(parent, QString(), qv::l_savefirst,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      return playlists::SaveAnswer::Yes;
    case QMessageBox::No:
      return playlists::SaveAnswer::No;
    default:
      return playlists::SaveAnswer::Cancel;
  }
}

}  // namespace

// The opener's callbacks read `dialogs` only when they run, so filling `dialogs` in the body below
// is in time for every call the opener makes.
PlaylistCommands::PlaylistCommands(PlaylistWindow& window, const settings::SettingsModel& settings, QObject* owner)
    : QObject(owner),
      m_window(window),
      m_settings(settings),
      m_opener({window.stationList(), m_recent, window.playlistPath(), window.unsavedPlaylist()},
               {[this] { m_window.clearStationSearch(); }, [this] { return dialogs.askMergeOrReplace(); },
                [this] { return dialogs.askSaveFirst(); }, [this] { popSavePlaylistClick(); },
                [this](const QString& message) { dialogs.showMessage(message); }, [this] { RebuildRecentPL(); }}),
      m_logoFetcher(new playlists::LogoFetcher(this)) {
  QWidget* parent = window.dialogParent();
  // The cancel caption is looked up each time the box opens, so it follows a language change made
  // after construction.
  dialogs.askMergeOrReplace = [this, parent] { return askMergeOrReplace(parent, m_window.playlistTexts().l_cancel); };
  dialogs.askSaveFirst = [parent] { return askSaveFirst(parent); };
  dialogs.confirm = [parent](const QString& question) {
    return QMessageBox::question(parent, QString(), question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  dialogs.showMessage = [parent](const QString& message) {
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // names from files are never markup
    box.exec();
  };
  // The filters in the language of the moment the dialog opens; the folder last used, or the current
  // playlist's.
  dialogs.chooseOpenFile = [this, parent] {
    return chooseFile(parent, QFileDialog::AcceptOpen, QString(), dialogStartFolder(m_window.playlistPath()),
                      m_window.openDialogFilters());
  };
  dialogs.chooseSaveFile = [this, parent] {
    return chooseFile(parent, QFileDialog::AcceptSave, QString(), dialogStartFolder(m_window.playlistPath()),
                      m_window.saveDialogFilters(), QStringLiteral("ini"));
  };
  // The placeholder text is set again before every open and in retranslate, so the opener always
  // has the current language.
  m_opener.unsavedText = qv::l_unsaved;
  QListWidget* recentBox = &window.recentPlaylistBox();
  // Each recent row gets the delegate that also draws the current-row mark set in fillRecentRows.
  recentBox->setItemDelegate(new StationRowDelegate(recentBox, StationRowDelegate::kRecentRows));
}

// The placeholder row speaks the language just chosen, like every other text on screen.
void PlaylistCommands::retranslate() {
  // The opener, the placeholder row and the box are all updated, so the next open uses the new
  // text as well.
  m_opener.unsavedText = qv::l_unsaved;
  m_recent.renamePlaceholder(qv::l_unsaved);
  fillRecentRows();
}

// The fetcher's threads end before the state its reports would touch goes.
PlaylistCommands::~PlaylistCommands() {
  // The fetcher is deleted here, in the destructor's body, rather than later with the QObject
  // children, so it is gone while m_wantedLogo and the window can still be used by its reports.
  delete m_logoFetcher;
}

// With no filter, this is a copy of the whole list. With a filter, it holds copies of the filtered
// entries in filter order, since FilteredStations holds allStations indices: filtered {4, 1} gives
// entries 4 and then 1.
std::vector<stations::StationEntry> PlaylistCommands::activeStations() const {
  const stations::StationList& list = m_window.stationList();
  if (!list.FilterActive()) {
    return list.allStations();
  }
  std::vector<stations::StationEntry> shown;
  shown.reserve(list.FilteredStations().size());
  for (const int index : list.FilteredStations()) {
    shown.push_back(list.allStations()[static_cast<std::size_t>(index)]);
  }
  return shown;
}

void PlaylistCommands::popOpenPLClick() {
  const QString file = dialogs.chooseOpenFile();
  // An empty name means the dialog was cancelled, and nothing is opened.
  if (!file.isEmpty()) {
    openFiles({file});
  }
}

void PlaylistCommands::openFiles(const QStringList& files) {
  m_opener.unsavedText = qv::l_unsaved;
  m_opener.openFiles(files);
}

void PlaylistCommands::popSavePlaylistClick() {
  const QString file = dialogs.chooseSaveFile();
  if (file.isEmpty()) {
    return;
  }
  // The filter flag goes with the stations, so the export can tell a partial list from the whole
  // one.
  if (const QString error = playlists::exportPlaylist(file, activeStations(), m_window.stationList().FilterActive());
      !error.isEmpty()) {
    dialogs.showMessage(error);
    return;
  }
  // The unsaved flag is cleared and the recent list rebuilt only after a successful export. After
  // an error the user sees the message and the flag stays as it was.
  m_window.unsavedPlaylist() = false;
  RebuildRecentPL();
}

void PlaylistCommands::popAddStationClick() {
  // Index -1 tells the editor's store to append, and the empty entry leaves the fields unfilled.
  editStation(-1, {});
}

void PlaylistCommands::editStation(int editedIndex, const stations::StationEntry& entry) {
  // Without an editor form, both adding and editing do nothing.
  if (!AddEditForm) {
    return;
  }
  AddEditForm->setTexts(&m_window.playlistTexts());
  AddEditForm->logoFetcher().setProxy(m_settings.value(settings::ProxyServer));
  // The store runs when the editor accepts. A negative index appends one station. Any other index
  // replaces that entry and keeps its StationUuid when the index lies within allStations.
  AddEditForm->setStore([this](int index, const stations::StationEntry& station) {
    if (index < 0) {
      m_window.stationList().appendStations({station});
    } else {
      // The editor has no field for the directory's id: an edited station keeps its own.
      stations::StationEntry edited = station;
      const auto& list = m_window.stationList().allStations();
      if (index < static_cast<int>(list.size())) {
        edited.StationUuid = list[static_cast<std::size_t>(index)].StationUuid;
      }
      m_window.stationList().replaceStation(index, edited);
    }
  });
  AddEditForm->editedIndex = editedIndex;
  // A new station comes filled in when it has a link already (a stream opened from outside).
  if (editedIndex >= 0 || !entry.Link.isEmpty()) {
    AddEditForm->eName->setText(entry.Name);
    AddEditForm->eLink->setText(entry.Link);
    AddEditForm->eTag->setText(entry.Tag);
    AddEditForm->eLogo->setText(entry.Preview);
  }
  AddEditForm->exec();
}

bool PlaylistCommands::dropFiles(const QMimeData& data) {
  QStringList files;
  // Only local files are kept, so a drop of web links alone opens nothing and returns false.
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) {
      files.append(url.toLocalFile());
    }
  }
  if (files.isEmpty()) {
    return false;
  }
  openFiles(files);
  return true;
}

void PlaylistCommands::ListsListBoxDblClick(int row) {
  // A negative row means no row was hit.
  if (row < 0) {
    return;
  }
  m_opener.unsavedText = qv::l_unsaved;
  m_opener.openRecentRow(row);
}

void PlaylistCommands::deleteRecentPlaylist() {
  if (!dialogs.confirm(qv::l_delete + QLatin1Char('?'))) {
    return;
  }
  const QListWidget* list = &m_window.recentPlaylistBox();
  // A row is removed only when the current item is also selected. Without a selection, the unsaved
  // flag and the rebuild below still run.
  if (list->currentItem() && list->currentItem()->isSelected()) {
    m_recent.removeRow(list->currentRow());
  }
  m_window.unsavedPlaylist() = true;
  RebuildRecentPL();
}

void PlaylistCommands::DeleteAll1Click() {
  if (dialogs.confirm(qv::l_deleteall + QLatin1Char('?'))) {
    m_recent.clear();
    RebuildRecentPL();
  }
}

// m_recent rebuilds its own rows first, then the box is refilled from them.
void PlaylistCommands::RebuildRecentPL() {
  m_recent.RebuildRecentPL();
  fillRecentRows();
}

void PlaylistCommands::fillRecentRows() {
  QListWidget* list = &m_window.recentPlaylistBox();
  // The box is refilled from nothing each time, so its rows always match m_recent.rows() one for
  // one.
  list->clear();
  const QStringList rows = m_recent.rows();
  for (int row = 0; row < rows.size(); ++row) {
    auto* item = new QListWidgetItem(rows[row], list);
    // RecentMarker is 1-based: a marker of 3 marks row index 2, and a marker of 0 marks no row.
    item->setData(StationRowsModel::IsCurrentRole, row + 1 == m_recent.RecentMarker());
  }
}

StageOutcome PlaylistCommands::loadRecent() {
  const QString error = m_recent.load(playlists::recentPlaylistsFile(), m_window.playlistPath(), qv::l_unsaved);
  fillRecentRows();  // as loaded: the placeholder row stays until the next rebuild
  // The box is filled even when the load fails, so it shows whatever m_recent holds.
  if (!error.isEmpty()) {
    showError(error);
    return StageOutcome::Failed;
  }
  return StageOutcome::Done;
}

StageOutcome PlaylistCommands::saveRecent(QStringList& failures) {
  // A failure only joins `failures`, and the caller reports all of them together.
  if (const QString error = m_recent.save(playlists::recentPlaylistsFile()); !error.isEmpty()) {
    failures.append(error);
    return StageOutcome::Failed;
  }
  return StageOutcome::Done;
}

void PlaylistCommands::showDefaultLogo() {
  m_window.setStationLogo(m_window.defaultStationLogo(), QString());
}

void PlaylistCommands::showLogoFile(const QString& file) {
  const QImage image = playlists::loadLogo(file);
  // A cached file that does not decode shows the default logo instead.
  if (image.isNull()) {
    showDefaultLogo();
    QFile::remove(file);  // the next Play downloads it again
    return;
  }
  m_window.setStationLogo(QPixmap::fromImage(image), file);
}

void PlaylistCommands::showStationLogo() {
  const stations::StationEntry* station = m_window.stationList().activeStation(m_window.stationList().CurrentStation);
  // A station with no Preview clears m_wantedLogo, so a download still under way for an earlier
  // station is not shown when it ends.
  if (!station || station->Preview.isEmpty()) {
    m_wantedLogo.clear();
    showDefaultLogo();
    return;
  }
  // The cache file name comes from the station's name and Preview, so a cached logo is found again
  // on the next Play without a download.
  const QString file = playlists::StationLogoFile(paths::CoversFolder(), station->Name, station->Preview);
  // m_wantedLogo records which file the screen is waiting for. The fetch callback below compares
  // against it.
  m_wantedLogo = file;
  if (QFileInfo::exists(file)) {
    showLogoFile(file);
    return;
  }
  // The default shows while the logo comes; a failed download keeps it and costs the stream nothing.
  showDefaultLogo();
  m_logoFetcher->setProxy(m_settings.value(settings::ProxyServer));
  // The fetcher itself writes the file. If the station changed while the download ran,
  // m_wantedLogo no longer equals `file` and the logo is not shown, though the file stays cached.
  m_logoFetcher->fetch(station->Preview, file, [this, file](const QString& error) {
    if (!error.isEmpty()) {
      qCInfo(lcLifecycle) << "station logo" << file << "not downloaded:" << error;
    } else if (m_wantedLogo == file) {
      showLogoFile(file);
    }
  });
}

}  // namespace qv::ui
