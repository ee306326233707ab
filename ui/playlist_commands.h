#pragma once

#include "log/stage_outcome.h"
#include "playlist_opener.h"
#include "recent_playlists.h"
#include "stations/station_entry.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QListWidget;
class QMimeData;
class QPixmap;
class QWidget;

namespace qv::i18n {
struct MainFormTexts;
}

namespace qv::playlists {
class LogoFetcher;
}
namespace qv::settings {
class SettingsModel;
}
namespace qv::stations {
class StationList;
}

namespace qv::ui {

//! What the playlist commands need of the main window, and no more.
class PlaylistWindow {
 public:
  //! The stations, the playlist file last loaded with "replace" and the unsaved flag: the window's
  //! state that Open, Save and the recent list change.
  virtual stations::StationList& stationList() = 0;
  virtual QString& playlistPath() = 0;
  virtual bool& unsavedPlaylist() = 0;
  //! The owner of the commands' questions and file dialogs.
  virtual QWidget* dialogParent() = 0;
  virtual const i18n::MainFormTexts& playlistTexts() const = 0;
  virtual QStringList openDialogFilters() const = 0;
  virtual QStringList saveDialogFilters() const = 0;
  //! A list opened from a file shows unfiltered.
  virtual void clearStationSearch() = 0;
  //! The recent playlists' list box, which the commands fill.
  virtual QListWidget& recentPlaylistBox() = 0;
  //! The logo image shows `logo`, which came from `file` (empty: the default logo).
  virtual void setStationLogo(const QPixmap& logo, const QString& file) = 0;
  virtual QPixmap defaultStationLogo() const = 0;

 protected:
  ~PlaylistWindow() = default;
};

//! The main window's playlist commands: Open, Save, Add and Edit, dropped files, the recent list
//! and the station logo. It holds the recent list; the rest of the state stays the window's.
//! GUI thread only.
class PlaylistCommands final : public QObject {
  Q_OBJECT

 public:
  //! `settings` gives the proxy of the logo downloads.
  PlaylistCommands(PlaylistWindow& window, const settings::SettingsModel& settings, QObject* owner);
  ~PlaylistCommands() override;

  //! The modal questions and file dialogs, replaceable so that tests can answer them.
  struct Dialogs {
    std::function<playlists::MergeAnswer()> askMergeOrReplace;
    std::function<playlists::SaveAnswer()> askSaveFirst;
    //! A Yes/No question; true for Yes.
    std::function<bool(const QString&)> confirm;
    std::function<void(const QString&)> showMessage;
    //! The chosen file, empty when the dialog was cancelled.
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseSaveFile;
  };
  Dialogs dialogs;

  const playlists::RecentPlaylists& recent() const { return m_recent; }
  //! The downloads of station logos (tests wait for them).
  playlists::LogoFetcher& logoFetcher() { return *m_logoFetcher; }

  void popOpenPLClick();
  void popSavePlaylistClick();
  void popAddStationClick();
  void editStation(int editedIndex, const stations::StationEntry& entry);
  //! The local files of a drop, in order; false when it carries none.
  bool dropFiles(const QMimeData& data);
  void openFiles(const QStringList& files);

  void ListsListBoxDblClick(int row);
  void deleteRecentPlaylist();
  void DeleteAll1Click();
  void RebuildRecentPL();
  //! The language changed: the recent list's placeholder row takes the new text.
  void retranslate();

  StageOutcome loadRecent();
  //! Writes the recent list; a failure is added to `failures`, to be told with the others.
  StageOutcome saveRecent(QStringList& failures);

  //! The logo of the current station in `LogoImage`: the cached file, a download that shows it
  //! when it arrives, or the default logo.
  void showStationLogo();

 private:
  void fillRecentRows();
  void showDefaultLogo();
  //! Shows `file` when it decodes; otherwise the default logo, and the file goes.
  void showLogoFile(const QString& file);
  std::vector<stations::StationEntry> activeStations() const;

  PlaylistWindow& m_window;
  const settings::SettingsModel& m_settings;
  playlists::RecentPlaylists m_recent;
  playlists::PlaylistOpener m_opener;
  playlists::LogoFetcher* m_logoFetcher;
  //! The logo file `LogoImage` should show; a download that ends for another one is not shown.
  QString m_wantedLogo;
};

}  // namespace qv::ui
