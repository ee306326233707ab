// One player per profile, with whole players: a second start hands its playlist file or stream
// link to the first and ends with status 0, a socket left by a killed player is replaced, the
// lock keeps a second writer off the profile, a link on the command line plays without changing
// the list, and a wrong command line is refused before anything starts.
#include "single_instance.h"
#include "../ui/program_run.h"
#include "child_environment.h"
#include "child_process.h"
#include "playback_controller.h"
#include "playlist_commands.h"
#include "scripted_answers.h"
#include "start_requests.h"
#include "stream_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qv::app::SingleInstance;

//! Runs this process's events until `done` or the limit.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The deadline is fixed once. A `done` that is already true returns true without running any
  // events. A `done` that stays false returns false after about `limit`, plus at most one more
  // pass of events and sleep.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    // Each pass delivers this process's queued events for up to 20 ms, so hand-overs on the
    // socket, timers and the player's signals reach the first player while the test waits. The 10
    // ms sleep keeps the loop from spinning hot.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// True only when something accepts a connection on the profile's socket name within 200 ms. The
// socket is aborted straight away, so the probe sends nothing to a player.
bool playerAnswers() {
  QLocalSocket socket;
  socket.connectToServer(SingleInstance::profileSocketName());
  const bool connected = socket.waitForConnected(200);
  socket.abort();
  return connected;
}

QString socketFile() {
  const QString name = SingleInstance::profileSocketName();
  // An absolute socket name is already the file's path. A relative one is taken under
  // `QDir::tempPath()`.
  return QDir::isAbsolutePath(name) ? name : QDir::tempPath() + QLatin1Char('/') + name;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  // Parent folders are made first. A failed open or a short write marks the test failed but lets
  // it go on, and the path is returned either way, so a file can be written and named in one
  // expression.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    ADD_FAILURE() << "cannot write " << path.toStdString();
  }
  return path;
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  // An empty array stands for both a missing file and an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SingleInstance, ASecondStartHandsItsPlaylistAndItsLinkToTheFirstAndEnds) {
  StreamServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  ProgramRun run;
  // This test process is itself the first player. It takes the primary role before the program run
  // starts, and its receiver passes each handed-over message to a `StartRequests` built on the
  // main window.
  auto first = std::make_unique<SingleInstance>(SingleInstance::profileLockFile(), SingleInstance::profileSocketName());
  ASSERT_EQ(first->start({}).role, SingleInstance::Role::Primary);
  ASSERT_TRUE(run.start());
  MainForm->show();
  // One Add answer is queued for the merge-or-replace question. The check after the import expects
  // the queue to be empty, which shows the question was asked.
  std::deque<qv::playlists::MergeAnswer> answers{qv::playlists::MergeAnswer::Add};
  QStringList messages;
  qv::ui::PlaylistCommands::Dialogs& dialogs = MainForm->playlistCommands().dialogs;
  dialogs.askMergeOrReplace = [&] { return takeAnswer(answers, qv::playlists::MergeAnswer::Cancel); };
  dialogs.showMessage = [&](const QString& message) { messages.append(message); };
  auto* requests = new qv::app::StartRequests(*MainForm);
  first->setReceiver([requests](const QByteArray& message) { requests->runHandedOver(message); });

  // A playlist file, named relative to the second start's working folder.
  writeFile(run.profile.root() + QStringLiteral("/downloads/two.m3u"),
            "#EXTM3U\n#EXTINF:-1,One\nhttp://127.0.0.1:1/one\n"
            "#EXTINF:-1,Two\nhttp://127.0.0.1:1/two\n");
  {
    ChildProcess second;
    const QString previous = QDir::currentPath();
    // The working folder is switched only around the child's start and restored before the wait.
    // The relative name `downloads/two.m3u` therefore means the file only in the child's folder,
    // so the import succeeds only if the second start resolves the name before handing it over.
    QDir::setCurrent(run.profile.root());
    ASSERT_TRUE(second.start(QV_APP_PATH, {"downloads/two.m3u"}, true));
    QDir::setCurrent(previous);
    // Spinning keeps this process's events running, so the first player accepts the hand-over
    // while the child waits to end.
    ASSERT_TRUE(spinUntil([&] { return !second.running(); }, 20s)) << "the second start went on";
    EXPECT_TRUE(second.exitedNormally());
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStderr();
  }
  // The import runs from the first player's event loop after the hand-over, so it is waited for
  // rather than checked at once.
  ASSERT_TRUE(spinUntil([&] { return MainForm->Stations.allStations().size() == 2; }, 5s)) << "not imported";
  EXPECT_EQ(MainForm->Stations.allStations()[1].Name, QStringLiteral("Two"));
  EXPECT_TRUE(answers.empty()) << "the merge-or-replace question was not asked";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

  // A stream link plays at once, outside the list, and the editor offers it filled in.
  const QString link = QString::fromStdString(server.url("/icy/sine1k.mp3"));
  QString offeredName;
  QString offeredLink;
  QTimer closeEditor;
  // The timer polls every 50 ms. Whenever the station editor is open, it copies the offered name
  // and link and rejects the dialog, so the offered link is never added to the list.
  QObject::connect(&closeEditor, &QTimer::timeout, [&] {
    if (AddEditForm->isVisible()) {
      offeredName = AddEditForm->eName->text();
      offeredLink = AddEditForm->eLink->text();
      AddEditForm->reject();
    }
  });
  closeEditor.start(50);
  // The current station is recorded here, so the check below can show the loose link did not move
  // it.
  const int currentBefore = MainForm->Stations.CurrentStation;
  {
    ChildProcess second;
    ASSERT_TRUE(second.start(QV_APP_PATH, {link.toStdString()}, true));
    ASSERT_TRUE(spinUntil([&] { return !second.running(); }, 20s)) << "the second start went on";
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStderr();
  }
  qv::playback::PlaybackController& controller = MainForm->playbackController();
  // Both must hold before the limit: the editor was offered the link, and the controller reached
  // Playing with it.
  EXPECT_TRUE(spinUntil(
      [&] { return !offeredLink.isEmpty() && controller.state() == qv::playback::PlaybackState::Playing; }, 20s))
      << "state " << int(controller.state());
  EXPECT_EQ(offeredLink, link);
  // The offered name is the link's host, 127.0.0.1.
  EXPECT_EQ(offeredName, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(MainForm->Stations.CurrentStation, currentBefore) << "the list keeps its current station";
  EXPECT_EQ(controller.stationName(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(MainForm->Stations.allStations().size(), 2U) << "the list changed";
  // Play opens the link again until a station of the list is chosen.
  controller.stop();
  // Play refuses (beeps) while the worker of the last open is still winding up.
  EXPECT_TRUE(spinUntil(
      [&] {
        // The condition also acts: each pass that finds Idle calls play again. This retries
        // through refused attempts until the state leaves Idle or 5 s pass.
        if (controller.state() == qv::playback::PlaybackState::Idle) {
          controller.play();
        }
        return controller.state() != qv::playback::PlaybackState::Idle;
      },
      5s));
  EXPECT_EQ(controller.stationName(), QStringLiteral("127.0.0.1"));
  // Choosing the list's second entry replaces the loose link; from then on the controller names
  // the station Two.
  controller.playStation(1, true);
  EXPECT_EQ(controller.stationName(), QStringLiteral("Two"));
  controller.stop();

  // A desktop action reaches the player without bringing a hidden window back.
  MainForm->Stations.CurrentStation = 0;
  // The current station was set to 0 just before, so a `--next` that arrives leaves it at 1. The
  // window is hidden so that the visibility check afterwards shows the action did not show it
  // again.
  MainForm->hide();
  {
    ChildProcess action;
    ASSERT_TRUE(action.start(QV_APP_PATH, {"--next"}, true));
    ASSERT_TRUE(spinUntil([&] { return !action.running(); }, 20s)) << "the action start went on";
    EXPECT_EQ(action.exitCode(), 0) << action.readAllStderr();
  }
  EXPECT_TRUE(spinUntil([&] { return MainForm->Stations.CurrentStation == 1; }, 5s)) << "Next did not arrive";
  EXPECT_FALSE(MainForm->isVisible());
  // A second start by itself brings it back.
  {
    ChildProcess plain;
    // A start with no arguments is expected to make the first player show its window again.
    ASSERT_TRUE(plain.start(QV_APP_PATH, {}, true));
    ASSERT_TRUE(spinUntil([&] { return !plain.running(); }, 20s)) << "the plain second start went on";
    EXPECT_EQ(plain.exitCode(), 0) << plain.readAllStderr();
  }
  EXPECT_TRUE(spinUntil([&] { return MainForm->isVisible(); }, 5s)) << "the window was not raised";

  // The program run is finished first. Only then is the first instance, which holds the lock and
  // the socket, destroyed.
  run.finish();
  first.reset();
}

TEST(SingleInstance, ASocketLeftByAKilledPlayerIsReplacedByTheNextStart) {
  TestProfile profile;
  ChildProcess killed;
  // A real child player is started and then killed, so it cannot clean up and leaves its socket
  // file and lock file behind.
  ASSERT_TRUE(killed.start(QV_APP_PATH, {}, true));
  // The spin ends when the player answers on the socket or has exited. Only a running player that
  // answers counts as up.
  ASSERT_TRUE(spinUntil([&] { return playerAnswers() || !killed.running(); }, 30s) && killed.running())
      << "the first player did not come up: " << killed.readAllStderr();
  killed.kill();
  ASSERT_TRUE(killed.waitForFinished(5000));
  EXPECT_TRUE(QFileInfo::exists(socketFile())) << "no socket was left to test with";
  EXPECT_TRUE(QFileInfo::exists(SingleInstance::profileLockFile())) << "no lock was left to test with";
  // The leftover socket file has no server behind it, so a connection is refused.
  EXPECT_FALSE(playerAnswers());

  ChildProcess next;
  ASSERT_TRUE(next.start(QV_APP_PATH, {}, true));
  ASSERT_TRUE(spinUntil([&] { return playerAnswers() || !next.running(); }, 30s) && next.running())
      << "the next player did not take over: " << next.readAllStderr();
  ChildProcess action;
  // The action start has to hand `--play-stop` to the new player. Exit code 0 shows it reached the
  // player that replaced the stale socket.
  ASSERT_TRUE(action.start(QV_APP_PATH, {"--play-stop"}, true));
  ASSERT_TRUE(action.waitForFinished(20000));
  EXPECT_EQ(action.exitCode(), 0) << action.readAllStderr();

  // Unlike the kill above, terminating lets the player end normally. It must exit with 0 and
  // remove its lock file.
  next.terminate();
  ASSERT_TRUE(next.waitForFinished(20000));
  EXPECT_EQ(next.exitCode(), 0) << next.readAllStderr();
  EXPECT_FALSE(QFileInfo::exists(SingleInstance::profileLockFile())) << "the lock outlived its player";
}

TEST(SingleInstance, TheLockKeepsASecondWriterOffTheProfile) {
  TestProfile profile;
  const QString playlist =
      writeFile(profile.root() + QStringLiteral("/two.pls"), "[playlist]\nFile1=http://127.0.0.1:1/one\nTitle1=One\n");
  ASSERT_TRUE(QDir().mkpath(profile.dataFolder()));
  // Held by this live process, which does not listen: nobody to hand over to.
  QLockFile held(SingleInstance::profileLockFile());
  // A timeout of 0 means no waiting: if the lock is already held elsewhere, the test fails at
  // once.
  ASSERT_TRUE(held.tryLock(0));
  // The listings are taken before the start, hidden entries included, so any file the second start
  // creates or removes shows as a difference.
  const QStringList before = QDir(profile.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  const QStringList dataBefore = QDir(profile.dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

  ChildProcess second;
  ASSERT_TRUE(second.start(QV_APP_PATH, {playlist.toStdString()}, true));
  ASSERT_TRUE(second.waitForFinished(30000)) << "the second writer went on";
  const std::string errors = second.readAllStderr();
  // Exit 1 here, unlike 2 for a refused command line. Stderr must name both the held lock and the
  // silent holder.
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_NE(errors.find("holds the profile's lock file"), std::string::npos) << errors;
  EXPECT_NE(errors.find("does not answer"), std::string::npos) << errors;
  EXPECT_EQ(QDir(profile.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
  EXPECT_EQ(QDir(profile.dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), dataBefore);
  // No settings file may be written while another process holds the lock.
  EXPECT_FALSE(QFileInfo::exists(profile.settingsFile()));
}

TEST(SingleInstance, AStreamLinkOnTheCommandLinePlaysWithoutChangingTheList) {
  StreamServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  TestProfile profile;
  // The stored list holds one station, written with a UTF-8 byte order mark and CRLF line ends.
  // After the run it must still hold that station and not the played link.
  const QString listFile = writeFile(profile.dataFolder() + QStringLiteral("/default_playlist.ini"),
                                     "\xef\xbb\xbf[playlist]\r\nPath=\r\nFile1=http://127.0.0.1:1/kept\r\n"
                                     "Title1=Kept\r\nTag1=\r\nPreview1=\r\n\r\n");
  const QString output = profile.root() + QStringLiteral("/output.raw");
  const std::string link = server.url("/icy/sine1k.mp3");
  ChildProcess player;
  {
    ChildEnvironment environment;
    // SDL's disk audio driver writes the sound to a file, so the test detects playback by the file
    // growing, with no sound device needed.
    environment.set("SDL_AUDIODRIVER", "disk");
    environment.set("SDL_DISKAUDIOFILE", output.toUtf8());
    ASSERT_TRUE(player.start(QV_APP_PATH, {link}, true));
  }
  // A third of a second of sound at the output.
  const bool heard = spinUntil([&] { return QFileInfo(output).size() > 44100 * 4 / 3 || !player.running(); }, 30s);
  ASSERT_TRUE(heard && player.running()) << "the link did not play: " << player.readAllStderr();
  player.terminate();
  ASSERT_TRUE(player.waitForFinished(20000));
  EXPECT_EQ(player.exitCode(), 0) << player.readAllStderr();
  const QByteArray list = fileBytes(listFile);
  EXPECT_TRUE(list.contains("Title1=Kept")) << list.toStdString();
  EXPECT_FALSE(list.contains("sine1k")) << list.toStdString();
}

TEST(SingleInstance, AWrongCommandLineIsRefusedAndHelpAndVersionNeedNoWindow) {
  TestProfile profile;
  ChildEnvironment environment;
  // Display variables are removed, so every case here must finish without opening a window.
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.unset(variable);
  }
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    const char* printed;
  } cases[] = {
      {{"--version"}, 0, "quorventale " QV_VERSION_TEXT},
      {{"--help"}, 0, "Usage: quorventale [FILE|URL]..."},
      {{"ftp://127.0.0.1/list.m3u"}, 2, "quorventale: not a playlist file or an http/https link: ftp://"},
      {{"http://127.0.0.1:1/live", "missing.pls"}, 2, "quorventale: no such file: missing.pls"},
      {{"--bogus"}, 2, "quorventale: unknown option: --bogus"},
  };
  for (const auto& c : cases) {
    ChildProcess player;
    ASSERT_TRUE(player.start(QV_APP_PATH, c.arguments, true));
    ASSERT_TRUE(player.waitForFinished(10000)) << c.arguments.front();
    // Accepted cases print to stdout and refusals to stderr. Each expected text is searched for as
    // a substring of that output.
    const std::string printed = c.exitCode == 0 ? player.readAllStdout() : player.readAllStderr();
    EXPECT_EQ(player.exitCode(), c.exitCode) << c.arguments.front();
    EXPECT_NE(printed.find(c.printed), std::string::npos) << c.arguments.front() << ": " << printed;
  }
  // None of the cases, not even the refusals, may create anything in the profile folder.
  EXPECT_TRUE(QDir(profile.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
      << "the profile was touched";
}

}  // namespace
