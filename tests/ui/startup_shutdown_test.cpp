/*
 * Drives whole program starts and shutdowns through ProgramRun and checks what each one leaves
 * behind. That covers window geometry and control values, the ordered stage trace, the settings
 * backend's per-opening log of writes and deletes, the settings text and the stored default
 * playlist. Each test prepares its profile before start(): settings lines, language files, a
 * playlist, a folder where the settings file belongs, or a throwing opening. It reads MainForm,
 * SettingsForm, PopupForm and AddEditForm between start() and finish(), which leaves the two
 * window pointers it checks null. Several tests start twice on one ProgramRun, so the second start
 * reads what the first shutdown wrote.
 */
#include "program_run.h"

#include "playback_controller.h"
#include "stations/default_playlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

std::vector<qv::stations::StationEntry> someStations(int count) {
  std::vector<qv::stations::StationEntry> stations;
  for (int n = 1; n <= count; ++n) {
    stations.push_back({QStringLiteral("Station %1").arg(n), QStringLiteral("http://127.0.0.1:8000/%1").arg(n),
                        n % 2 ? QStringLiteral("Rock") : QString(), QString()});
  }
  return stations;
}

// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a QStringList from C strings for comparison with the trace and backend logs.
QStringList list(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* item : items) {
    out.append(QLatin1String(item));
  }
  return out;
}

TEST(StartupShutdown, FirstStartWithoutSettingsOrFiles) {
  ProgramRun run;
  ASSERT_TRUE(run.start());

  // Main window.
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // Without stored geometry the top-left corner sits at half the screen's width and height, and
  // the size is 418×314. lrint rounds a half pixel to even, so a width of 1365 gives x 682.
  EXPECT_EQ(MainForm->geometry(), QRect(static_cast<int>(std::lrint(screen.width() / 2.0)),
                                        static_cast<int>(std::lrint(screen.height() / 2.0)), 418, 314));
  // With nothing stored the volume is 100.
  EXPECT_EQ(MainForm->playbackController().volume(), 100);
  EXPECT_EQ(MainForm->l_buf, QStringLiteral("buffering"));
  EXPECT_EQ(qv::l_unsaved, QStringLiteral("Unsaved"));
  EXPECT_FALSE(MainForm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(mainWindowPart<QWidget>("EQPanel")->isHidden());
  EXPECT_EQ(mainWindowPart<QLabel>("LogoImage")->width(), 128);
  EXPECT_EQ(mainWindowPart<QWidget>("PLLeftPanel")->width(), 106);
  EXPECT_EQ(mainWindowPart<QListWidget>("TagsListBox")->height(), 38);
  EXPECT_EQ(MainForm->Stations.CurrentStation, 0);
  EXPECT_FALSE(MainForm->playlistUnsaved());
  EXPECT_TRUE(mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text().isEmpty());
  // With no language chosen the path has an empty file name before .txt.
  EXPECT_TRUE(MainForm->languageFile().endsWith(QLatin1String("/Languages/.txt")));
  EXPECT_TRUE(QFileInfo(run.profile.dataFolder()).isDir());
  // Media keys are registered exactly once.
  EXPECT_EQ(run.trace.notes.filter(QStringLiteral("register media keys:")).size(), 1);
  EXPECT_TRUE(MainForm->skin().isLoaded());
  // A failing stage leaves a note naming it, as the audio-output test shows with "main window:
  // audio output failed". No such note means these stages succeeded.
  EXPECT_FALSE(run.trace.notes.join(QLatin1Char('\n')).contains(QLatin1String("main window: skin")))
      << "the skin stage runs";
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("OntopImage")->image(), QStringLiteral("PngTop_2"));
  EXPECT_FALSE(run.trace.notes.join(QLatin1Char('\n')).contains(QLatin1String("engine version")));
  EXPECT_FALSE(run.trace.notes.join(QLatin1Char('\n')).contains(QLatin1String("audio output")))
      << "the audio output is set up";

  // Settings window.
  EXPECT_EQ(SettingsForm->MouseStepSpin->value(), 10);
  EXPECT_EQ(SettingsForm->KeyStepSpin->value(), 5);
  EXPECT_TRUE(SettingsForm->HotkeysCheckBox->isChecked());
  // A profile without a stored rate follows the device.
  EXPECT_EQ(SettingsForm->cbDiscr->currentText(), QStringLiteral("Automatic"));
  EXPECT_FALSE(SettingsForm->WinnotifyCB->isChecked());
  EXPECT_FALSE(SettingsForm->cbPlayOnStart->isChecked());
  EXPECT_FALSE(SettingsForm->LoopStationCheckBox->isChecked());
  EXPECT_FALSE(SettingsForm->TrayCheckBox->isChecked());
  EXPECT_EQ(SettingsForm->LangBox->currentText(), QStringLiteral("English")) << "the built-in texts are English";
  EXPECT_TRUE(SettingsForm->ProxyServerEdit->text().isEmpty());
  EXPECT_EQ(SettingsForm->bufferSE->value(), 5);
  EXPECT_EQ(SettingsForm->windowTitle(), QStringLiteral("Settings"));
  // The popup's default width is 310.
  EXPECT_EQ(PopupForm->width(), 310);
  EXPECT_NE(AddEditForm, nullptr);
  // Shown first so its frame geometry is final before the centres are compared.
  SettingsForm->show();
  EXPECT_EQ(SettingsForm->frameGeometry().center(), MainForm->frameGeometry().center())
      << "without a stored position the settings window opens centred over the main window";

  // HideToTray is written as false during start-up, before the settings window reads it.
  EXPECT_EQ(run.backend.opening(2), list({"write HideToTray"}));
  EXPECT_TRUE(run.profile.settingsText().contains("\"HideToTray\"=dword:00000000\n"));

  // finish closes the program, destroys every window and nulls the global pointers checked next.
  run.finish();
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(SettingsForm, nullptr);
  EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(QLatin1Char('\n')).toStdString();

  // Exact order of stages. Most reads, M1 to M9, S1 to S5 and P1, are followed by their fallback
  // stage because nothing is stored. The close stages come next, then the windows are destroyed in
  // reverse order of creation.
  EXPECT_EQ(run.trace.stages, list({"create main window",
                                    "main window: file dropping",
                                    "main window: engine version",
                                    "main window: output rate",
                                    "main window: audio output",
                                    "main window: clear labels",
                                    "main window: skin",
                                    "main window: settings",
                                    "M1",
                                    "M1 fallback",
                                    "M2",
                                    "M2 fallback",
                                    "M3",
                                    "M4",
                                    "M4 fallback",
                                    "M5",
                                    "M5 fallback",
                                    "M6",
                                    "M6 fallback",
                                    "M7",
                                    "M7 fallback",
                                    "main window: last station",
                                    "M8",
                                    "M8 fallback",
                                    "M9",
                                    "M9 fallback",
                                    "main window: data folder",
                                    "main window: default playlist",
                                    "main window: recent playlists",
                                    "create settings window",
                                    "settings 1 language list",
                                    "settings 2 read settings",
                                    "S1",
                                    "S1 fallback",
                                    "S2",
                                    "S2 fallback",
                                    "S3",
                                    "S3 fallback",
                                    "S4",
                                    "S5",
                                    "S5 fallback",
                                    "settings 2 texts",
                                    "settings 3 waiting events",
                                    "settings 4 update check",
                                    "create popup",
                                    "popup P1",
                                    "P1",
                                    "P1 fallback",
                                    "create add/edit dialog",
                                    "close: media keys",
                                    "close: settings",
                                    "close: skin",
                                    "close: default playlist",
                                    "close: recent playlists",
                                    "destroy add/edit dialog",
                                    "destroy popup",
                                    "destroy settings window",
                                    "destroy main window"}));

  // Six openings; the last two write in their fixed order.
  EXPECT_EQ(run.backend.openings(), 6);
  // Opening 5 is the main window's save at close and opening 6 the settings window's. Each writes
  // its values in exactly this order.
  EXPECT_EQ(run.backend.opening(5),
            list({"write WindowLeft", "write WindowTop", "write WindowWidth", "write WindowHeight", "write Volume",
                  "write AlwaysOnTop", "write Preview", "write EQPanel", "write LeftPanel", "write TagsPanel",
                  "write UnsavedPL", "write PopupFormWidth", "write LastStation"}));
  EXPECT_EQ(run.backend.opening(6),
            list({"write MouseStep",       "write KeyboardStep",     "write InvertMouse",
                  "write LoopStations",    "write HideToTray",       "write GetMediaKey",
                  "write ShowNotify",      "write Discreditation",   "write SFTop",
                  "write SFLeft",          "write PlayOnStart",      "write Reconnect",
                  "write HistoryKeepDays", "write Levelling",        "write LevellingTarget",
                  "write Crossfade",       "write OutputDevice",     "write TapeMinutes",
                  "write RecordingFolder", "write RecordingPattern", "write RecordingDropFirst"}));
  // The dword values are hex: 000001a2 is 418, the default width, 00000064 is 100, the volume,
  // 00000136 is 310, the popup width, and 0000000a is 10, the mouse step. The trailing newline
  // keeps a longer value from matching.
  const QByteArray file = run.profile.settingsText();
  for (const char* line :
       {"\"WindowWidth\"=dword:000001a2", "\"Volume\"=dword:00000064", "\"Preview\"=dword:00000080",
        "\"PopupFormWidth\"=dword:00000136", "\"LastStation\"=dword:00000000", "\"GetMediaKey\"=dword:00000001",
        "\"Discreditation\"=dword:00000000", "\"MouseStep\"=dword:0000000a"}) {
    EXPECT_TRUE(file.contains(QByteArray(line) + '\n')) << line << "\n" << file.constData();
  }
  // With no language selected, no Language line is written.
  EXPECT_FALSE(file.contains("\"Language\"")) << "no language selected: nothing is written for it";

  // Shutdown always writes the program's own playlist, also after a start without one.
  EXPECT_EQ(fileBytes(run.profile.dataFolder() + QStringLiteral("/default_playlist.ini")),
            QByteArray("\xEF\xBB\xBF[playlist]\r\nPath=\r\n\r\n"));
  // The default-playlist stage ran instead of being skipped.
  EXPECT_FALSE(run.trace.notes.contains(
      QStringLiteral("main window: default playlist skipped: its subsystem is not built yet")));
  EXPECT_FALSE(run.trace.notes.join(QLatin1Char('\n')).contains(QLatin1String("audio release")))
      << "the audio output is released";
}

// An output that cannot be set up ends the program after the error signal and a message; nothing
// is written.
TEST(StartupShutdown, AnAudioOutputThatCannotBeSetUpEndsStartUp) {
  // The old value is saved for restoring after start. An unknown SDL audio driver name makes the
  // audio output set-up fail.
  const QByteArray previousDriver = qgetenv("SDL_AUDIODRIVER");
  qputenv("SDL_AUDIODRIVER", "no-such-driver");
  ProgramRun run;
  // The stored volume, 0x28 or 40, gives a settings text that must survive unchanged.
  run.profile.writeSettings({QStringLiteral("\"Volume\"=dword:00000028")});
  const QByteArray before = run.profile.settingsText();
  // A failed audio set-up makes start return false.
  EXPECT_FALSE(run.start());
  qputenv("SDL_AUDIODRIVER", previousDriver);

  // No stage after the audio output runs.
  EXPECT_EQ(run.trace.stages.last(), QStringLiteral("main window: audio output"));
  EXPECT_TRUE(run.trace.notes.contains(QStringLiteral("main window: audio output failed")));
  ASSERT_NE(MainForm, nullptr);
  // The label text uses \r\n, while the error box text checked below uses \n.
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text(),
            QStringLiteral("Can`t initialize device\r\n(Error code: 4)"));
  EXPECT_EQ(SettingsForm, nullptr);
  EXPECT_EQ(PopupForm, nullptr);
  // The window never shows: the message reaches the user through the error box.
  EXPECT_EQ(run.errors, QStringList{QStringLiteral("Can`t initialize device\n(Error code: 4)")});
  run.finish();
  // Shutdown after the failed start writes nothing.
  EXPECT_EQ(run.profile.settingsText(), before);
}

TEST(StartupShutdown, SecondStartReadsWhatTheFirstWrote) {
  ProgramRun run;
  // Two language files, so German appears in the language list.
  run.profile.addLanguageFiles({QStringLiteral("German.txt"), QStringLiteral("French.txt")});
  ASSERT_TRUE(run.start());
  MainForm->Stations.replaceAll(someStations(5));
  MainForm->setPlaylistFile(QStringLiteral("/music/radio.pls"));
  MainForm->playbackController().setVolume(40);
  MainForm->Stations.CurrentStation = 3;
  MainForm->setPlaylistUnsaved(true);
  MainForm->setGeometry(20, 30, 500, 400);
  SettingsForm->MouseStepSpin->setValue(25);
  SettingsForm->LangBox->setCurrentIndex(SettingsForm->LangBox->findText(QStringLiteral("German")));
  SettingsForm->cbDiscr->setCurrentIndex(SettingsForm->cbDiscr->findText(QStringLiteral("48000")));
  SettingsForm->WinnotifyCB->setChecked(true);
  SettingsForm->move(70, 80);
  // The height is held at kHeight, so only the width differs from the default.
  PopupForm->resize(250, TPopupForm::kHeight);
  // This shutdown writes every value; the second start on the same run reads them back.
  run.finish();

  ASSERT_TRUE(run.start());
  EXPECT_EQ(MainForm->playbackController().volume(), 40);
  EXPECT_EQ(MainForm->Stations.CurrentStation, 3);
  EXPECT_EQ(MainForm->Stations.allStations(), someStations(5));
  EXPECT_EQ(MainForm->playlistFile(), QStringLiteral("/music/radio.pls"));
  // Current station index 3 is the fourth entry, Station 4.
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text(), QStringLiteral("Station 4"));
  EXPECT_TRUE(MainForm->playlistUnsaved());
  EXPECT_EQ(MainForm->geometry(), QRect(20, 30, 500, 400));
  EXPECT_TRUE(MainForm->languageFile().endsWith(QLatin1String("/German.txt")));
  EXPECT_EQ(SettingsForm->MouseStepSpin->value(), 25);
  EXPECT_EQ(SettingsForm->LangBox->currentText(), QStringLiteral("German"));
  EXPECT_EQ(SettingsForm->cbDiscr->currentText(), QStringLiteral("48000"));
  EXPECT_TRUE(SettingsForm->WinnotifyCB->isChecked());
  EXPECT_EQ(SettingsForm->pos(), QPoint(70, 80));
  EXPECT_EQ(PopupForm->width(), 250);
  // HideToTray is now stored, so opening 2 writes nothing.
  EXPECT_EQ(run.backend.opening(2), QStringList()) << "HideToTray was stored: nothing written at start-up";
  run.finish();
}

TEST(StartupShutdown, NoCurrentStationRemovesLastStation) {
  ProgramRun run;
  // LastStation is stored as 3.
  run.profile.writeSettings({QStringLiteral("\"LastStation\"=dword:00000003")});
  ASSERT_TRUE(run.start());
  // CurrentStation takes the stored 3.
  EXPECT_EQ(MainForm->Stations.CurrentStation, 3);
  MainForm->Stations.replaceAll(someStations(2));
  // -1 means no current station. At close the main window's opening then deletes LastStation as
  // its last action.
  MainForm->Stations.CurrentStation = -1;
  run.finish();
  EXPECT_EQ(run.backend.opening(5).last(), QStringLiteral("delete LastStation"));
  EXPECT_FALSE(run.profile.settingsText().contains("LastStation"));

  ASSERT_TRUE(run.start());
  // With LastStation gone the next start falls back to 0, and the two saved stations give the
  // label "Station 1".
  EXPECT_EQ(MainForm->Stations.CurrentStation, 0);
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text(), QStringLiteral("Station 1"));
  run.finish();
}

// An empty list saved at shutdown makes the next start's rebuild set CurrentStation to -1; a
// LastStation beyond the list leaves the labels empty.
TEST(StartupShutdown, StationLabelShowsTheLastStationWhenItIsInTheList) {
  ProgramRun run;
  run.profile.writeSettings({QStringLiteral("\"LastStation\"=dword:00000007")});
  QDir().mkpath(run.profile.dataFolder());
  // saveDefaultPlaylist returns an empty string on success, as the assertion expects. Here it
  // writes three stations and an empty path.
  ASSERT_EQ(qv::saveDefaultPlaylist(run.profile.dataFolder() + QStringLiteral("/default_playlist.ini"), QString(),
                                    someStations(3)),
            QString());
  ASSERT_TRUE(run.start());
  // A stored 7 is kept even though only three stations exist, and the label stays empty.
  EXPECT_EQ(MainForm->Stations.CurrentStation, 7);
  EXPECT_EQ(MainForm->Stations.allStations().size(), 3U);
  EXPECT_TRUE(mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text().isEmpty());
  // The empty list is written at shutdown.
  MainForm->Stations.replaceAll({});
  run.finish();

  ASSERT_TRUE(run.start());
  // The rebuild from the empty list gives -1.
  EXPECT_EQ(MainForm->Stations.CurrentStation, -1);
  run.finish();
  // With no current station, shutdown removes LastStation again.
  EXPECT_FALSE(run.profile.settingsText().contains("LastStation"));
}

TEST(StartupShutdown, AnUnreadableStationListIsKeptAsideAndTheListStartsEmpty) {
  ProgramRun run;
  QDir().mkpath(run.profile.dataFolder());
  const QString stored = run.profile.dataFolder() + QStringLiteral("/default_playlist.ini");
  // The Title1 value holds a byte that makes the file unreadable to the loader.
  const QByteArray damaged("\xEF\xBB\xBF[playlist]\r\nFile1=http://127.0.0.1/a\r\nTitle1=Caf\xE9\r\n");
  {
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The scope closes the file before start, so all bytes are on disk.
    file.write(damaged);
  }
  ASSERT_TRUE(run.start());
  // Exactly one error box, naming the stored path in native separators.
  ASSERT_EQ(run.errors.size(), 1);
  EXPECT_TRUE(run.errors[0].contains(QDir::toNativeSeparators(stored))) << run.errors[0].toStdString();
  EXPECT_TRUE(MainForm->Stations.allStations().empty());
  const QStringList aside =
      QDir(run.profile.dataFolder()).entryList({QStringLiteral("default_playlist.unreadable-*.ini")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_TRUE(run.errors[0].contains(aside[0])) << "the box names the kept file";
  run.finish();

  // Shutdown adds no second error box.
  EXPECT_EQ(run.errors.size(), 1) << "told once";
  // The kept file holds the damaged bytes unchanged, while the stored path is rewritten with the
  // empty playlist.
  EXPECT_EQ(fileBytes(run.profile.dataFolder() + QLatin1Char('/') + aside[0]), damaged);
  EXPECT_EQ(fileBytes(stored), QByteArray("\xEF\xBB\xBF[playlist]\r\nPath=\r\n\r\n"));
}

TEST(StartupShutdown, UnselectedRateAndLanguageKeepTheirStoredValues) {
  ProgramRun run;
  // 22050 is not in the rate list, and there is no Klingon language file.
  run.profile.writeSettings(
      {QStringLiteral("\"MouseStep\"=dword:00000014"), QStringLiteral("\"KeyboardStep\"=dword:00000007"),
       QStringLiteral("\"InvertMouse\"=dword:00000000"), QStringLiteral("\"LoopStations\"=dword:00000000"),
       QStringLiteral("\"HideToTray\"=dword:00000000"), QStringLiteral("\"GetMediaKey\"=dword:00000001"),
       QStringLiteral("\"Discreditation\"=dword:00005622"), QStringLiteral("\"Language\"=\"Klingon\"")});
  ASSERT_TRUE(run.start());
  // The stored rate, 0x5622 or 22050, is not in the list, so the index is -1.
  EXPECT_EQ(SettingsForm->cbDiscr->currentIndex(), -1);
  EXPECT_EQ(SettingsForm->LangBox->currentText(), QStringLiteral("English")) << "the texts shown are English";
  run.finish();
  // Neither value is written at close, so the stored ones stay in the file.
  EXPECT_FALSE(run.backend.opening(6).contains(QStringLiteral("write Discreditation")));
  EXPECT_FALSE(run.backend.opening(6).contains(QStringLiteral("write Language")));
  EXPECT_TRUE(run.profile.settingsText().contains("\"Discreditation\"=dword:00005622\n"));
  EXPECT_TRUE(run.profile.settingsText().contains("\"Language\"=\"Klingon\"\n"));
}

TEST(StartupShutdown, AKeyThatCannotBeOpenedSkipsItsStagesAndWritesNothing) {
  ProgramRun run;
  // A directory at the settings file path makes every opening fail.
  QDir().mkpath(run.profile.settingsFile());  // a folder where the settings file belongs
  ASSERT_TRUE(run.start());

  EXPECT_TRUE(MainForm->languageFile().isEmpty()) << "the language stage is skipped";
  EXPECT_EQ(MainForm->l_setform, QStringLiteral("Settings")) << "built-in texts stay";
  EXPECT_EQ(MainForm->Stations.CurrentStation, 0);
  EXPECT_FALSE(MainForm->playlistUnsaved());
  EXPECT_TRUE(SettingsForm->windowTitle().isEmpty()) << "settings stage 2, its texts included, is skipped";
  // M1 does not run, while M8's and M9's fallbacks still run without the key.
  EXPECT_FALSE(run.trace.stages.contains(QStringLiteral("M1")));
  EXPECT_TRUE(run.trace.stages.contains(QStringLiteral("M8 fallback")));
  EXPECT_TRUE(run.trace.stages.contains(QStringLiteral("M9 fallback")));
  EXPECT_FALSE(run.trace.stages.contains(QStringLiteral("S1")));
  EXPECT_FALSE(run.trace.stages.contains(QStringLiteral("P1")));
  // Settings stage 4 still runs without the key.
  EXPECT_TRUE(run.trace.stages.contains(QStringLiteral("settings 4 update check")));

  run.finish();
  // All six openings are logged as failed.
  EXPECT_EQ(run.backend.log(), QStringList(6, QStringLiteral("open failed")));
  EXPECT_TRUE(run.errors.isEmpty());
  EXPECT_TRUE(QFileInfo(run.profile.settingsFile()).isDir());
}

// An error that escapes a window's start-up is shown once; that window's remaining stages are
// skipped and the windows after it are still created.
TEST(StartupShutdown, AnErrorInAStartUpStageIsShownAndTheProgramGoesOn) {
  struct Case {
    int failingOpening;  // 2: main window's settings, 3: settings window's, 4: popup's
    const char* skippedStage;
    const char* laterStage;
  };
  // Each skipped stage belongs to the window whose opening throws. Each later stage belongs to a
  // window created after it.
  const Case cases[] = {
      {2, "main window: data folder", "settings 4 update check"},
      {3, "settings 3 waiting events", "P1"},
      {4, "P1", "create add/edit dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingOpening);
    ProgramRun run;
    const QString stored = run.profile.dataFolder() + QStringLiteral("/default_playlist.ini");
    QDir().mkpath(run.profile.dataFolder());
    // The two-station playlist is stored first so the final check can show it stays.
    ASSERT_EQ(qv::saveDefaultPlaylist(stored, QString(), someStations(2)), QString());
    // The numbered opening throws with the text "settings store exploded".
    run.backend.throwAtOpening(c.failingOpening);
    // start still succeeds despite the throw.
    ASSERT_TRUE(run.start());
    EXPECT_EQ(run.errors, QStringList{QStringLiteral("settings store exploded")});
    EXPECT_FALSE(run.trace.stages.contains(QLatin1String(c.skippedStage)));
    EXPECT_TRUE(run.trace.stages.contains(QLatin1String(c.laterStage)));
    EXPECT_NE(MainForm, nullptr);
    EXPECT_NE(SettingsForm, nullptr);
    EXPECT_NE(PopupForm, nullptr);
    EXPECT_NE(AddEditForm, nullptr);
    run.finish();
    // One error box in all, including shutdown.
    EXPECT_EQ(run.errors.size(), 1);
    // Also when the main window's start-up ended before reading the list, the stored one stays.
    EXPECT_EQ(qv::loadDefaultPlaylist(stored).stations, someStations(2));
  }
}

}  // namespace
