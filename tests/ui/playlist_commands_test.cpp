/*
 * Tests the main window's playlist commands through a full program run on a throw-away profile.
 * The areas covered are: the file dialogs' look and starting folder; the recent-lists box through
 * drops, reopening, deletes and restarts; the save-first and merge questions; saving the filtered
 * stations; the add/edit form; and station logos fetched from the local server. The fixture
 * replaces each dialog of PlaylistCommands with a lambda that records what was asked and answers
 * from queues or fields set before the action, so no modal question blocks. Only the first test
 * opens real file dialogs, which a polling timer reads and closes.
 */
#include "playlist_commands.h"
#include "addedit.h"
#include "colours.h"
#include "file_dialogs.h"
#include "files/paths.h"
#include "interface_texts.h"
#include "logo_cache.h"
#include "program_run.h"
#include "scripted_answers.h"
#include "station_list/station_list_panel.h"
#include "station_list/station_rows_model.h"
#include "station_list/stations_list_view.h"
#include "stream_server.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using qv::playlists::MergeAnswer;
using qv::playlists::SaveAnswer;
using qv::stations::StationEntry;

bool writeFile(const QString& path, const QByteArray& bytes) {
  // Parent folders are created first, so callers can name a path in a folder that does not exist
  // yet.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile out(path);
  // True only if the file opened and every byte was written.
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Station names in list order, so whole lists can be compared in one expectation.
QStringList names(const std::vector<StationEntry>& stations) {
  QStringList out;
  for (const StationEntry& entry : stations) {
    out.append(entry.Name);
  }
  return out;
}

//! What a file dialog showed while it was open.
struct DialogSeen {
  // Set on the first tick that finds the dialog, so later ticks neither read it again nor answer
  // it a second time.
  bool opened = false;
  QString folder;
  // Palette colours, plus one pixel actually painted, compared against a plain line edit and the
  // program's own field colours.
  QColor editBase, editText, editPixel, listBase;
};

//! Runs `open`, which opens a modal file dialog; reads the dialog while it is open, then cancels it
//! (or accepts `choose`). A modal window still open after 10 s is closed.
QString runFileDialog(const std::function<QString()>& open, DialogSeen& seen, const QString& choose = {}) {
  // The timer fires from the event loop the modal dialog runs, so it works while open() is still
  // blocked.
  QTimer poll;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // Not a file dialog, or one already handled: only the ten-second guard below can act.
    if (!dialog || seen.opened) {
      if (modal && waited.elapsed() > 10000) {
        modal->close();  // never a test that waits for ever
      }
      return;
    }
    seen.opened = true;
    seen.folder = dialog->directory().absolutePath();
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      seen.editBase = edit->palette().color(QPalette::Base);
      seen.editText = edit->palette().color(QPalette::Text);
      // Taken near the right edge at mid height, for example (195, 12) for a 200 × 24 field, where
      // the field's background shows rather than typed text.
      seen.editPixel = edit->grab().toImage().pixelColor(edit->width() - 5, edit->height() / 2);
    }
    if (auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"))) {
      seen.listBase = view->palette().color(QPalette::Base);
    }
    if (choose.isEmpty()) {
      // Rejecting makes open() return an empty name.
      dialog->reject();
    } else {
      // As the user does: to the folder, then the name typed.
      dialog->setDirectory(QFileInfo(choose).absolutePath());
      if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        edit->setText(QFileInfo(choose).fileName());
      }
      static_cast<QDialog*>(dialog)->done(QDialog::Accepted);  // takes the typed name
    }
  });
  // The timer starts before open(), so the first 20 ms tick can already find the dialog.
  poll.start(20);
  return open();
}

// The open and save dialogs keep the platform's look (the main window's dark fields do not reach
// them) and start in the folder last used, at first the current playlist's or the home folder.
TEST(FileDialogs, KeepThePlatformsLookAndStartInTheFolderLastUsed) {
  ProgramRun run;
  ASSERT_TRUE(run.start());
  MainForm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
  const qv::ui::PlaylistCommands::Dialogs& dialogs = MainForm->playlistCommands().dialogs;
  ASSERT_TRUE(QDir().mkpath(QDir::homePath()));
  qv::ui::rememberDialogFolder(QString());  // as at the start of a run

  DialogSeen seen;
  // A cancelled open dialog gives an empty name.
  EXPECT_TRUE(runFileDialog(dialogs.chooseOpenFile, seen).isEmpty());
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.folder.toStdString(), QDir::homePath().toStdString()) << "not the working directory";
  QLineEdit plain;
  // A plain line edit, once polished, carries the platform's palette, which the dialog's field
  // must match.
  plain.ensurePolished();
  EXPECT_EQ(seen.editBase, plain.palette().color(QPalette::Base));
  EXPECT_EQ(seen.editText, plain.palette().color(QPalette::Text));
  // Neither the painted field nor the file list may carry the main window's search-box or list-box
  // colours.
  EXPECT_NE(seen.editPixel, qv::ui::colours::kSearchBox);
  EXPECT_NE(seen.listBase, qv::ui::colours::kListBox);

  const QString lists = run.profile.root() + QStringLiteral("/lists");
  ASSERT_TRUE(writeFile(lists + QStringLiteral("/radio.pls"), "[playlist]\n"));
  // With no folder remembered yet, the current playlist's folder is where the save dialog starts.
  MainForm->setPlaylistFile(lists + QStringLiteral("/radio.pls"));
  seen = {};
  runFileDialog(dialogs.chooseSaveFile, seen);
  EXPECT_EQ(seen.folder.toStdString(), lists.toStdString()) << "the current playlist's folder";

  const QString elsewhere = run.profile.root() + QStringLiteral("/elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  seen = {};
  // Accepting a typed name returns the full path, and its folder is remembered for the next
  // dialog.
  EXPECT_EQ(runFileDialog(dialogs.chooseSaveFile, seen, elsewhere + QStringLiteral("/mine.ini")).toStdString(),
            (elsewhere + QStringLiteral("/mine.ini")).toStdString());
  seen = {};
  runFileDialog(dialogs.chooseOpenFile, seen);
  EXPECT_EQ(seen.folder.toStdString(), elsewhere.toStdString()) << "the folder last used";
  run.finish();
}

//! The program on a throw-away profile with its questions answered from scripts.
class PlaylistCommandsTest : public ::testing::Test {
 protected:
  void start() {
    // Called by each test, not by SetUp, so a test can prepare a server or files before the
    // program starts.
    ASSERT_TRUE(run.start());
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    // The dialogs belong to the current main window, so they are replaced after each start;
    // restart() calls start() again for that reason.
    qv::ui::PlaylistCommands::Dialogs& dialogs = MainForm->playlistCommands().dialogs;
    // Records "merge" and takes the next queued answer, giving takeAnswer Cancel as the fallback.
    dialogs.askMergeOrReplace = [this] {
      questions.append(QStringLiteral("merge"));
      return takeAnswer(mergeAnswers, MergeAnswer::Cancel);
    };
    dialogs.askSaveFirst = [this] {
      questions.append(QStringLiteral("save first"));
      return takeAnswer(saveAnswers, SaveAnswer::Cancel);
    };
    // Records the question's own text and answers with confirmAnswer.
    dialogs.confirm = [this](const QString& question) {
      questions.append(question);
      return confirmAnswer;
    };
    dialogs.showMessage = [this](const QString& message) { messages.append(message); };
    // An empty saveAs or openName stands for a cancelled dialog.
    dialogs.chooseSaveFile = [this] { return saveAs; };
    dialogs.chooseOpenFile = [this] { return openName; };
  }
  void restart() {
    run.finish();
    start();
  }
  void TearDown() override {
    // Skipped when no main window exists, as in a test whose server failed to start before start()
    // ran.
    if (MainForm) {
      run.finish();
    }
  }
  QString playlist(const char* name, const QByteArray& bytes) {
    const QString path = run.profile.root() + QStringLiteral("/lists/") + QString::fromUtf8(name);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
  }
  //! A drop of local files on the main window, as the desktop delivers it.
  bool drop(const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files) {
      urls.append(QUrl::fromLocalFile(file));
    }
    mime.setUrls(urls);
    // Near the top, in the middle of the window.
    const QPoint at(MainForm->width() / 2, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(MainForm, &enter);
    // A refused drag-enter sends no drop, just as the desktop would do.
    if (!enter.isAccepted()) {
      return false;
    }
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(MainForm, &dropped);
    return dropped.isAccepted();
  }
  QStringList recentRows() const {
    QStringList rows;
    for (int row = 0; row < mainWindowPart<QListWidget>("ListsListBox")->count(); ++row) {
      rows.append(mainWindowPart<QListWidget>("ListsListBox")->item(row)->text());
    }
    return rows;
  }
  // Index of the first row whose item reports the current role, or -1 if none does.
  int boldRecentRow() const {
    for (int row = 0; row < mainWindowPart<QListWidget>("ListsListBox")->count(); ++row) {
      if (mainWindowPart<QListWidget>("ListsListBox")
              ->item(row)
              ->data(qv::ui::StationRowsModel::IsCurrentRole)
              .toBool()) {
        return row;
      }
    }
    return -1;
  }

  ProgramRun run;
  // Consumed front first, one answer per question; the same holds for saveAnswers.
  std::deque<MergeAnswer> mergeAnswers;
  std::deque<SaveAnswer> saveAnswers;
  bool confirmAnswer = true;
  QString saveAs;
  QString openName;
  // Every question asked, in order: "merge", "save first", or a confirm question's text.
  QStringList questions;
  QStringList messages;
};

TEST_F(PlaylistCommandsTest, RecentListFromFirstStartThroughDropsDeletesAndRestarts) {
  start();
  // On a first start, the box holds only the unsaved entry.
  EXPECT_EQ(recentRows(), QStringList{qv::l_unsaved});
  EXPECT_EQ(mainWindowPart<QListWidget>("ListsListBox")->sizeHintForRow(0), 15);

  const QString a = playlist("Jazz Lists.m3u", "#EXTINF:-1,Jazz\nhttp://127.0.0.1:1/jazz\n");
  const QString b = playlist("b.pls", "[playlist]\nFile1=http://127.0.0.1:1/b\nTitle1=B\n");
  const QString c = playlist("c.xspf",
                             "<p><trackList><track><title>C</title><location>http://127.0.0.1:1/c</location>"
                             "</track></trackList></p>");
  // One answer per dropped file, in order. a is replaced, then b replaces it, then c is added to
  // B, giving stations B and C. Only the replaced files enter the recent list, newest first and
  // shown without extension.
  mergeAnswers = {MergeAnswer::Replace, MergeAnswer::Replace, MergeAnswer::Add};
  ASSERT_TRUE(drop({a, b, c}));
  EXPECT_EQ(questions, QStringList(3, QStringLiteral("merge")));
  EXPECT_EQ(names(MainForm->Stations.allStations()), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
  EXPECT_EQ(recentRows(), (QStringList{QStringLiteral("b"), QStringLiteral("Jazz Lists")}));
  EXPECT_EQ(boldRecentRow(), 0);
  EXPECT_EQ(MainForm->playlistFile(), b);

  // Reopening the older entry moves it up and marks it.
  mainWindowPart<QListWidget>("ListsListBox")->setCurrentRow(1);
  // Opening row 1 with Replace moves "Jazz Lists" to the top.
  mergeAnswers = {MergeAnswer::Replace};
  MainForm->playlistCommands().ListsListBoxDblClick(1);
  EXPECT_EQ(recentRows(), (QStringList{QStringLiteral("Jazz Lists"), QStringLiteral("b")}));

  restart();
  // After the restart, the order and the marked current row are still there.
  EXPECT_EQ(recentRows(), (QStringList{QStringLiteral("Jazz Lists"), QStringLiteral("b")}));
  EXPECT_EQ(boldRecentRow(), 0);

  mainWindowPart<QListWidget>("ListsListBox")->setCurrentRow(0);
  // A refused confirmation deletes nothing and leaves the playlist saved.
  confirmAnswer = false;
  MainForm->playlistCommands().deleteRecentPlaylist();
  EXPECT_EQ(recentRows().size(), 2);
  EXPECT_FALSE(MainForm->playlistUnsaved());
  confirmAnswer = true;
  MainForm->playlistCommands().deleteRecentPlaylist();
  // Both attempts asked the same question: the delete text followed by '?'.
  EXPECT_EQ(questions.mid(questions.size() - 2), QStringList(2, qv::l_delete + QLatin1Char('?')));
  EXPECT_EQ(recentRows(), QStringList{QStringLiteral("b")});
  // Deleting the current top entry leaves the loaded stations marked unsaved.
  EXPECT_TRUE(MainForm->playlistUnsaved());

  restart();
  EXPECT_EQ(recentRows(), QStringList{QStringLiteral("b")});
  // After deleting all and restarting, the box falls back to the single unsaved entry.
  MainForm->playlistCommands().DeleteAll1Click();
  restart();
  EXPECT_EQ(recentRows(), QStringList{qv::l_unsaved});
}

TEST_F(PlaylistCommandsTest, WithUnsavedChangesEachDroppedFileAsksFirstAndCancelSkipsTheRest) {
  start();
  MainForm->setPlaylistUnsaved(true);
  const QString a = playlist("a.m3u", "http://127.0.0.1:1/a\n");
  const QString b = playlist("b.m3u", "http://127.0.0.1:1/b\n");
  // Cancel on the first file's question stops the whole drop; only one question is asked and
  // nothing loads.
  saveAnswers = {SaveAnswer::Cancel};
  ASSERT_TRUE(drop({a, b}));
  EXPECT_EQ(questions, QStringList{QStringLiteral("save first")});
  EXPECT_TRUE(MainForm->Stations.allStations().empty());

  // Yes saves (to the chosen file) and opens nothing; saving clears the flag, so no more questions.
  questions.clear();
  saveAnswers = {SaveAnswer::Yes};
  saveAs = run.profile.root() + QStringLiteral("/saved.ini");
  mergeAnswers = {MergeAnswer::Add};
  ASSERT_TRUE(drop({a, b}));
  // The save clears the flag, so only the first file asks to save first, and only the second file
  // is merged.
  EXPECT_EQ(questions, (QStringList{QStringLiteral("save first"), QStringLiteral("merge")}));
  EXPECT_TRUE(QFile::exists(saveAs));
  EXPECT_FALSE(MainForm->playlistUnsaved());
  // A bare m3u line has no title, so the station's name is its link.
  EXPECT_EQ(names(MainForm->Stations.allStations()), QStringList{QStringLiteral("http://127.0.0.1:1/b")});
}

TEST_F(PlaylistCommandsTest, SaveWritesTheShownStationsAndAFailureKeepsTheFlag) {
  start();
  MainForm->Stations.replaceAll({{QStringLiteral("Rock 1"), QStringLiteral("http://r1"), QStringLiteral("Rock"), {}},
                                 {QStringLiteral("Jazz"), QStringLiteral("http://j"), QStringLiteral("Jazz"), {}},
                                 {QStringLiteral("Rock 2"), QStringLiteral("http://r2"), QStringLiteral("rock"), {}}});
  // The filter "rock" keeps Rock 1 and Rock 2 and hides Jazz; only these two are expected in the
  // file.
  mainWindowPart<QLineEdit>("SearchEdit")->setText(QStringLiteral("rock"));
  MainForm->setPlaylistUnsaved(true);
  saveAs = run.profile.root() + QStringLiteral("/rock.PLS");
  MainForm->popSavePlaylistClick();
  QFile saved(saveAs);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // PLS text with CRLF line endings. The shown stations are renumbered from 1, and the upper-case
  // .PLS extension still selects this format.
  EXPECT_EQ(saved.readAll(),
            QByteArray("[playlist]\r\nnumberofentries=2\r\nFile1=http://r1\r\nTitle1=Rock 1\r\nTag1=Rock\r\n"
                       "Preview1=\r\nFile2=http://r2\r\nTitle2=Rock 2\r\nTag2=rock\r\nPreview2=\r\n\r\n"));
  EXPECT_FALSE(MainForm->playlistUnsaved());

  MainForm->setPlaylistUnsaved(true);
  // A folder that does not exist makes the save fail: the flag stays set, and one message names
  // the file.
  saveAs = run.profile.root() + QStringLiteral("/no/such/folder/x.ini");
  MainForm->popSavePlaylistClick();
  EXPECT_TRUE(MainForm->playlistUnsaved());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QLatin1String("x.ini")));

  saveAs.clear();  // cancelled
  MainForm->popSavePlaylistClick();
  EXPECT_TRUE(MainForm->playlistUnsaved());
}

TEST_F(PlaylistCommandsTest, TheEditorAddsAndEditsStationsAsTyped) {
  start();
  MainForm->Stations.replaceAll({{QStringLiteral("One"), QStringLiteral("http://1"), {}, {}},
                                 {QStringLiteral("Two"), QStringLiteral("http://2"), {}, {}},
                                 {QStringLiteral("Three"), QStringLiteral("http://3"), {}, {}},
                                 {QStringLiteral("Four"), QStringLiteral("http://4"), {}, {}}});
  MainForm->Stations.CurrentStation = 1;
  ASSERT_TRUE(AddEditForm);
  // The form's size and the positions of two of its controls are fixed values.
  EXPECT_EQ(AddEditForm->size(), QSize(416, 150));
  EXPECT_EQ(AddEditForm->bOk->geometry(), QRect(319, 15, 89, 25));
  EXPECT_EQ(AddEditForm->eTag->geometry(), QRect(96, 74, 201, 23));

  // Add with every field empty.
  QTimer::singleShot(0, AddEditForm, [] { AddEditForm->bOk->click(); });
  // popAddStationClick returns only after the form closes, and the zero-delay timer queued just
  // before it clicks OK from inside the form's loop.
  MainForm->popAddStationClick();
  EXPECT_EQ(AddEditForm->windowTitle(), MainForm->l_addform);
  EXPECT_EQ(AddEditForm->bOk->text(), MainForm->l_addbtn);
  ASSERT_EQ(MainForm->Stations.allStations().size(), 5u);
  EXPECT_EQ(MainForm->Stations.allStations()[4], StationEntry{});
  // The row text is the row number followed by the empty name.
  EXPECT_EQ(MainForm->Stations.rowText(4), QStringLiteral("5. "));

  // Edit row 3 from the station list's menu: typed blanks stay; the fields are filled and emptied.
  mainWindowPart<qv::ui::StationListPanel>("StationListPanel")->StationsList->selectRow(2);
  QString shownName;
  QTimer::singleShot(0, AddEditForm, [&] {
    shownName = AddEditForm->eName->text();
    AddEditForm->eName->setText(QStringLiteral("  Drei <b>x</b> "));
    AddEditForm->eTag->setText(QStringLiteral(" tag"));
    AddEditForm->bOk->click();
  });
  // selectRow(2) picked the third row; editing opens the form filled from that station.
  mainWindowPart<qv::ui::StationListPanel>("StationListPanel")->editStation();
  EXPECT_EQ(shownName, QStringLiteral("Three"));
  // Spaces and markup are stored as typed, and the link is kept.
  EXPECT_EQ(MainForm->Stations.allStations()[2],
            (StationEntry{QStringLiteral("  Drei <b>x</b> "), QStringLiteral("http://3"), QStringLiteral(" tag"), {}}));
  EXPECT_EQ(MainForm->Stations.CurrentStation, 1);
  // The form's fields are emptied once the edit ends.
  EXPECT_TRUE(AddEditForm->eName->text().isEmpty());

  // Cancel stores nothing.
  QTimer::singleShot(0, AddEditForm, [] {
    // Text typed before Cancel must not reach the list.
    AddEditForm->eName->setText(QStringLiteral("Never"));
    AddEditForm->bcancel->click();
  });
  MainForm->popAddStationClick();
  EXPECT_EQ(MainForm->Stations.allStations().size(), 5u);
}

TEST_F(PlaylistCommandsTest, LogosComeFromTheLocalServerAndAStoredErrorPageGivesWayToTheDefault) {
  QTemporaryDir served;
  // A 6 × 2 image, so its size alone tells it apart from the default logo.
  QImage image(6, 2, QImage::Format_RGB32);
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(served.filePath(QStringLiteral("logo.png")), "PNG"));
  StreamServer server(served.path());
  ASSERT_TRUE(server.ok()) << server.error();
  start();
  const QString good = QString::fromStdString(server.url("/file/logo.png"));
  const QString errorPage = QString::fromStdString(server.url("/status/404"));
  // Three rows: a logo the server serves, a link that returns an error page, and no logo at all.
  MainForm->Stations.replaceAll({{QStringLiteral("Good: FM"), QStringLiteral("http://g"), {}, good},
                                 {QStringLiteral("Broken"), QStringLiteral("http://b"), {}, errorPage},
                                 {QStringLiteral("None"), QStringLiteral("http://n"), {}, {}}});
  const QImage defaultLogo = MainForm->skin().image(QStringLiteral("PngStationLogo4")).toImage();
  const auto shown = [] { return mainWindowPart<QLabel>("LogoImage")->pixmap().toImage(); };

  qv::playlists::LogoFetcher& fetcher = MainForm->playlistCommands().logoFetcher();
  MainForm->Stations.CurrentStation = 0;
  MainForm->playlistCommands().showStationLogo();
  // The default logo shows until the fetch finishes.
  EXPECT_EQ(shown(), defaultLogo);  // until the logo has come
  fetcher.waitForDone();
  EXPECT_EQ(shown().size(), QSize(6, 2));
  // The cached file's name is the station name with ':' dropped, an em dash, then the link's last
  // part: "Good: FM" becomes "Good FM—logo.png".
  const QString goodFile = qv::paths::CoversFolder() + QStringLiteral("/Good FM\u2014logo.png");
  EXPECT_TRUE(QFile::exists(goodFile));
  // The desktop's controls (media keys' art, notifications) show the same file.
  EXPECT_EQ(MainForm->stationLogoFile(), goodFile);

  // The error page is stored, fails to load, and goes; the default logo shows.
  MainForm->Stations.CurrentStation = 1;
  // The stored 404 page fails to load as an image and is deleted, so the default shows and no logo
  // file is offered.
  MainForm->playlistCommands().showStationLogo();
  fetcher.waitForDone();
  EXPECT_EQ(shown(), defaultLogo);
  EXPECT_EQ(MainForm->stationLogoFile(), QString());
  const QString brokenFile = qv::paths::CoversFolder() + QStringLiteral("/Broken\u2014404");
  EXPECT_FALSE(QFile::exists(brokenFile));

  // So does a damaged file already in the cache.
  ASSERT_TRUE(writeFile(brokenFile, "<html>Not Found</html>"));
  // Showing row 0 and then row 1 makes row 1's logo load from the damaged cache file, which goes
  // the same way.
  MainForm->Stations.CurrentStation = 0;
  MainForm->playlistCommands().showStationLogo();
  MainForm->Stations.CurrentStation = 1;
  MainForm->playlistCommands().showStationLogo();
  EXPECT_EQ(shown(), defaultLogo);
  EXPECT_FALSE(QFile::exists(brokenFile));

  // The cached file is used without the server.
  MainForm->Stations.CurrentStation = 2;
  // A station without a logo shows the default. Row 0 then shows its 6 × 2 logo again straight
  // from the cache, with no waitForDone.
  MainForm->playlistCommands().showStationLogo();
  EXPECT_EQ(shown(), defaultLogo);
  MainForm->Stations.CurrentStation = 0;
  MainForm->playlistCommands().showStationLogo();
  EXPECT_EQ(shown().size(), QSize(6, 2));
}

TEST_F(PlaylistCommandsTest, TheEditorStoresTheLogoAndSaysWhenItCannot) {
  start();
  QStringList informed;
  // Messages are captured here instead of being shown in a box.
  AddEditForm->setInform([&](const QString& text) { informed.append(text); });
  QTimer::singleShot(0, AddEditForm, [] {
    // The name's '/' and ':' are dropped from the cache file name: "a/b:x" becomes "abx—logo.png".
    AddEditForm->eName->setText(QStringLiteral("a/b:x"));
    AddEditForm->eLogo->setText(QStringLiteral(" /local/file/logo.png "));
    AddEditForm->bOk->click();
  });
  MainForm->popAddStationClick();
  AddEditForm->logoFetcher().waitForDone();
  ASSERT_EQ(informed.size(), 1);
  // The logo cannot be fetched from that path, so one message names the file it could not write.
  EXPECT_TRUE(informed[0].startsWith(QStringLiteral("Can't save logo image to local storage! ") +
                                     qv::paths::CoversFolder() + QStringLiteral("/abx\u2014logo.png")));
  // The logo field is stored as typed, spaces included.
  EXPECT_EQ(MainForm->Stations.allStations().back().Preview, QStringLiteral(" /local/file/logo.png "));
}

}  // namespace
