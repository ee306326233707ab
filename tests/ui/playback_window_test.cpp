// Playing in the main window against the local test server: the reports on the labels, a station
// played from the list with its name, bit rate and changing titles, a refused connection, the
// looping rule through the buttons, and what Play asks of the desktop.
#include "desktop/popup.h"
#include "engine.h"
#include "image_button.h"
#include "interface_texts.h"
#include "looping_cases.h"
#include "playback_controller.h"
#include "playback_fakes.h"
#include "program_run.h"
#include "stations/default_playlist.h"
#include "status_report.h"
#include "stream_server.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qv::playback::StatusReport;
using qv::stations::StationEntry;

// Each test gets a started program whose main window has the three recorders installed before it
// is shown, so every desktop request from then on lands in `desktop`. TearDown finishes the run.
class PlaybackWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run.start());
    // The window takes ownership of each recorder, while `desktop` stays a member of the fixture.
    MainForm->setKeepAwake(std::make_unique<RecordingKeepAwake>(desktop));
    MainForm->setNotifier(std::make_unique<RecordingNotifier>(desktop));
    MainForm->setTaskbarPresenter(std::make_unique<RecordingTaskbar>(desktop));
    MainForm->show();
    // The window must be exposed before clicks and visualRect give positions a user could hit.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
  }
  void TearDown() override { run.finish(); }

  // Double-clicks the centre of the row's visual rectangle in the viewport, as a user would. The
  // row must be visible, or the point falls outside the list.
  void doubleClickRow(int row) {
    QListView* list = mainWindowPart<QListView>("StationsList");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                       list->visualRect(list->model()->index(row, 0)).center());
  }
  // qWaitFor keeps processing events while it polls `done`, and returns false once `ms` (8 s by
  // default) have passed without success.
  static bool waitFor(const std::function<bool()>& done, int ms = 8000) { return QTest::qWaitFor(done, ms); }
  // The station label shows the list name, the stream's own name and the error text in turn, so
  // most waits below watch it.
  static QString station() { return mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text(); }

  ProgramRun run;
  DesktopLog desktop;
};

// Every case starts from the same scene: playback stopped, all five labels reading "old", the Play
// image, and keep-awake on. One report is fed in, and the test checks which labels changed.
TEST_F(PlaybackWindow, EachReportChangesItsLabels) {
  struct Case {
    const char* name;
    StatusReport report;
    QStringList labels;  // station, status, track, leftLevel, rightLevel after the report
    const char* playImage;
  };
  const QString old = QStringLiteral("old");
  // An empty string. In the connecting case it is what all four other labels are expected to read,
  // so that report clears them.
  const QString none;
  const Case cases[] = {
      {"0 connecting", StatusReport::connecting(), {QStringLiteral("connecting"), none, none, none, none}, "PngPlay_2"},
      {"1 failed",
       StatusReport::failed(2),
       {QStringLiteral("Can't play the stream\n(Error code: 2)"), old, old, old, old},
       "PngPlay_2"},
      {"2 buffering",
       StatusReport::buffering(40),
       {QStringLiteral("buffering... 40%"), old, old, old, old},
       "PngStop_2"},
      {"3 station name",
       {qv::playback::ReportCode::StationName, 0, QStringLiteral("Radio X")},
       {QStringLiteral("Radio X"), old, old, old, old},
       "PngPlay_2"},
      {"4 bit rate",
       {qv::playback::ReportCode::BitrateLine, 0, QStringLiteral("128")},
       {old, QStringLiteral("Bitrate 128"), old, old, old},
       "PngPlay_2"},
      {"7 title",
       StatusReport::title(QStringLiteral("Artist - Song")),
       {old, old, QStringLiteral("Artist - Song"), old, old},
       "PngStop_2"},
      {"8 server status",
       StatusReport::serverStatus("ICY 200 OK\0icy-br:128\0\0"),
       {old, QStringLiteral("ICY 200 OK"), old, old, old},
       "PngPlay_2"},
  };
  for (const Case& c : cases) {
    // Stopping first means each case starts with Play shown, whatever the previous case left
    // behind.
    MainForm->playbackController().stop();  // nothing plays: the buttons show Play
    for (QLabel* label : {static_cast<QLabel*>(mainWindowPart<qv::ui::LinkLabel>("StationLabel")),
                          static_cast<QLabel*>(mainWindowPart<qv::ui::LinkLabel>("StatusLabel")),
                          static_cast<QLabel*>(mainWindowPart<qv::ui::LinkLabel>("TrackLabel")),
                          mainWindowPart<QLabel>("leftLevel"), mainWindowPart<QLabel>("rightLevel")}) {
      label->setText(old);
    }
    mainWindowPart<qv::ui::ImageButton>("PlayStopImage")->setImage(QStringLiteral("PngPlay_2"));
    // Set to true before the report, so the check below shows whether the report asked to sleep.
    // Only Failed is expected to clear it.
    desktop.keptAwake = true;
    // In the server-status case, the literal holds embedded NULs. The status label is expected to
    // show only "ICY 200 OK", the text before the first one.
    MainForm->StreamStatusMessage(c.report);
    const QStringList shown{station(), mainWindowPart<qv::ui::LinkLabel>("StatusLabel")->text(),
                            mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->text(),
                            mainWindowPart<QLabel>("leftLevel")->text(), mainWindowPart<QLabel>("rightLevel")->text()};
    EXPECT_EQ(shown, c.labels) << c.name;
    EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PlayStopImage")->image(), QLatin1String(c.playImage)) << c.name;
    // Among these cases, only a Title report marks playing as shown.
    EXPECT_EQ(MainForm->playbackController().playingShown(), c.report.code == qv::playback::ReportCode::Title)
        << c.name;
    EXPECT_EQ(desktop.keptAwake, c.report.code != qv::playback::ReportCode::Failed)
        << c.name << ": sleep after an error";
  }
}

// Plays row 0 from the local stream server and checks three things. First, the desktop requests at
// start. Then, the stream's name, bit rate and two titles as they arrive. Finally, the state after
// Stop, on the main window, the popup and the taskbar.
TEST_F(PlaybackWindow, PlaysALocalStationFromTheListWithItsHeadersAndTitlesAndStops) {
  StreamServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  // The query carries the stream name and the two titles the labels must later show.
  const QString link = QString::fromStdString(
      server.url("/icy/sine1k.mp3?metaint=4000&titles=First%20Song|Second%20Song&every=1&name=Local%20Radio"));
  // Two rows with the same link, so that row 0 is first but not last, which the Previous and Next
  // images below depend on.
  MainForm->Stations.replaceAll({{QStringLiteral("Local"), link, {}, {}}, {QStringLiteral("Other"), link, {}, {}}});
  SettingsForm->WinnotifyCB->setChecked(true);
  SettingsForm->LoopStationCheckBox->setChecked(false);
  MainForm->setWindowState(Qt::WindowMinimized);  // a minimised window announces the station

  // The station opens with the buffer the field shows, in whole tenths of a second.
  SettingsForm->bufferSE->setValue(13);
  doubleClickRow(0);
  EXPECT_EQ(MainForm->Stations.CurrentStation, 0);
  EXPECT_EQ(SettingsForm->bufferSE->value(), 13);
  // The field's 13 tenths come out as 13 × 100 = 1300 ms in the engine's config, and the field
  // itself keeps 13.
  EXPECT_EQ(qv::engine::getConfig(qv::engine::Config::BufferMs), 1300U);
  SettingsForm->bufferSE->setValue(5);
  EXPECT_TRUE(desktop.keptAwake);
  // Notifier entries read "name|title|body", so this is one StationChanged notification whose body
  // is the row's list name.
  EXPECT_EQ(desktop.notifications, QStringList{QStringLiteral("StationChanged|Quorventale|Local")});
  ASSERT_TRUE(desktop.taskbar);
  EXPECT_EQ(desktop.taskbar->overlay, qv::playback::TaskbarIcon::Sound);
  // While playing, the middle taskbar button (index 1) offers Stop, and the overlay shows Sound.
  EXPECT_EQ(desktop.taskbar->buttons[1].icon, qv::playback::TaskbarIcon::Stop);
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PreviousImage")->image(), QStringLiteral("PngPrevious_3"))
      << "first of the list";
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("NextImage")->image(), QStringLiteral("PngNext_1"));

  // The label starts with the row's name "Local" and changes once the stream's name header
  // arrives.
  EXPECT_TRUE(waitFor([] { return station() == QStringLiteral("Local Radio"); })) << station().toStdString();
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("StatusLabel")->text(), QStringLiteral("Bitrate 128"));
  EXPECT_EQ(MainForm->stationHomePage(), QStringLiteral("http://127.0.0.1/"));
  EXPECT_TRUE(waitFor([] {
    return mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->text() == QStringLiteral("First Song");
  })) << mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->text().toStdString();
  // Waiting for the second title after the first shows that the track label follows each new
  // title, not just the first.
  EXPECT_TRUE(waitFor([] {
    return mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->text() == QStringLiteral("Second Song");
  })) << mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->text().toStdString();
  EXPECT_TRUE(MainForm->playbackController().streamPlaying());
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PlayStopImage")->image(), QStringLiteral("PngStop_2"));
  EXPECT_EQ(PopupForm->PlayImage->image(), QStringLiteral("PngStop_2"));
  EXPECT_EQ(PopupForm->TrackLabel->text(), QStringLiteral("Second Song"));

  // Pressing the same image again stops the stream.
  MainForm->PlayStopImageClick();
  EXPECT_FALSE(MainForm->playbackController().streamActive());
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PlayStopImage")->image(), QStringLiteral("PngPlay_2"));
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->text(), QString());
  EXPECT_EQ(PopupForm->PlayImage->image(), QStringLiteral("PngPlay_2"));
  EXPECT_EQ(PopupForm->TrackLabel->text(), QStringLiteral("Second Song")) << "kept until the next title";
  EXPECT_EQ(station(), QStringLiteral("Local Radio")) << "the station label keeps its text";
  EXPECT_FALSE(desktop.keptAwake);
  // The overlay goes, and button 1 switches back to Play with the play hint.
  EXPECT_EQ(desktop.taskbar->overlay, std::nullopt);
  EXPECT_EQ(desktop.taskbar->buttons[1].icon, qv::playback::TaskbarIcon::Play);
  EXPECT_EQ(desktop.taskbar->buttons[1].hint, qv::l_play);
}

// A station whose port refuses the connection: the error shows in the station label with the
// engine's ConnectFailed code, and the system may sleep again.
TEST_F(PlaybackWindow, ARefusedConnectionShowsTheErrorWithItsCode) {
  quint16 closedPort = 0;
  {
    // The server closes when the block ends, leaving a port that was just listening and now
    // refuses connections.
    StreamServer gone;  // a port that has just stopped listening refuses the connection
    ASSERT_TRUE(gone.ok()) << gone.error();
    closedPort = gone.port();
  }
  MainForm->Stations.replaceAll(
      {{QStringLiteral("Gone"), QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), {}, {}}});
  doubleClickRow(0);
  // Built from the same format the "failed" report case checks, with ConnectFailed's numeric value
  // in place of the code.
  const QString expected = QStringLiteral("Can't play the stream\n(Error code: %1)")
                               .arg(static_cast<int>(qv::engine::ErrorCode::ConnectFailed));
  EXPECT_TRUE(waitFor([&] { return station() == expected; })) << station().toStdString();
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PlayStopImage")->image(), QStringLiteral("PngPlay_2"));
  EXPECT_FALSE(desktop.keptAwake) << "the error lets the system sleep again";
  // The taskbar keeps what the station's start gave it; the popup's play button shows Play.
  ASSERT_TRUE(desktop.taskbar);
  EXPECT_EQ(desktop.taskbar->overlay, qv::playback::TaskbarIcon::Sound);
  EXPECT_EQ(desktop.taskbar->buttons[1].icon, qv::playback::TaskbarIcon::Stop);
  EXPECT_EQ(PopupForm->PlayImage->image(), QStringLiteral("PngPlay_2"));
}

// Empty links fail at once, so each button press ends in the error before the next one.
TEST_F(PlaybackWindow, PreviousAndNextFollowTheLoopingRuleAtBothEnds) {
  // Three stations with empty links, so each press plays a station that fails at once and leaves
  // no stream running.
  MainForm->Stations.replaceAll(
      {{QStringLiteral("A"), {}, {}, {}}, {QStringLiteral("B"), {}, {}, {}}, {QStringLiteral("C"), {}, {}, {}}});
  // Each case sets looping and a start row, presses Next or Previous, and expects the row `c.to`.
  for (const LoopingCase& c : kLoopingCases) {
    SettingsForm->LoopStationCheckBox->setChecked(c.looping);
    MainForm->Stations.CurrentStation = c.from;
    // Clearing the label makes the wait below see only the error from this press, not one left by
    // the previous case.
    mainWindowPart<qv::ui::LinkLabel>("StationLabel")->clear();
    if (c.next) {
      MainForm->NextImageClick();
    } else {
      MainForm->PreviousImageClick();
    }
    EXPECT_EQ(MainForm->Stations.CurrentStation, c.to) << c.looping << c.from << c.next;
    // The cannot-play text proves the chosen station was actually played, and lets it fail before
    // the next case starts.
    EXPECT_TRUE(waitFor([] { return station().startsWith(qv::l_cantplay); }))
        << "the station was played: " << c.looping << c.from << c.next;
  }
}

// With "play on start" the stored last station plays as soon as the windows are up.
TEST(PlayOnStart, TheLastStationPlaysAtStartUp) {
  // This test needs no fixture: the settings and the playlist must exist before the program
  // starts, because they are read during start-up.
  StreamServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  ProgramRun run;
  // LastStation 1 picks the second row (index 1), which the test later expects as CurrentStation.
  run.profile.writeSettings(
      {QStringLiteral(R"("LastStation"=dword:00000001)"), QStringLiteral(R"("PlayOnStart"=dword:00000001)")});
  const QString link = QString::fromStdString(server.url("/icy/sine1k.mp3?name=Second%20Station"));
  ASSERT_TRUE(QDir().mkpath(run.profile.dataFolder()));
  // An empty returned string means the playlist was saved.
  ASSERT_EQ(qv::saveDefaultPlaylist(qv::defaultPlaylistFile(), {},
                                    {{QStringLiteral("One"), link, {}, {}}, {QStringLiteral("Two"), link, {}, {}}}),
            QString());
  ASSERT_TRUE(run.start());
  EXPECT_TRUE(SettingsForm->cbPlayOnStart->isChecked());
  EXPECT_EQ(MainForm->Stations.CurrentStation, 1);
  // The label must reach the stream's own name "Second Station", not the row name "Two", so the
  // station really played.
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text() == QStringLiteral("Second Station"); },
      8000))
      << mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text().toStdString();
  // With no fixture, the run has to be finished here.
  run.finish();
}

}  // namespace
