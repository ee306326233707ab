// The main window as the user meets it: its skin, start images, hover swaps, frame, moving,
// resizing and splitters, on the offscreen platform.
#include "desktop/tray.h"
#include "image_button.h"
#include "program_run.h"
#include "splitter_bar.h"
#include "status_report.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Sends a synthetic enter at the widget's point (1, 1), giving hover images without moving the
// pointer; leave below undoes it.
void enter(QWidget* widget) {
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
  QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(widget, &event);
}

TEST(Skin, EveryImageAtItsSizeAndBothScales) {
  struct Size {
    const char* prefix;
    QSize size;
  };
  // Matched by prefix in order, so the specific names come before the catch-all "Png":
  // "PngClose_2" is 12×12, while "PngPlay_1" falls through to 24×24.
  const Size sizes[] = {{"PngClose", {12, 12}},   {"PngHide", {12, 12}},  {"PngMin", {12, 12}},
                        {"PngTop", {12, 12}},     {"PngUntop", {12, 12}}, {"PngStationLogo4", {1000, 1000}},
                        {"PngVolume", {100, 24}}, {"Png", {24, 24}}};
  qv::ui::Skin skin;
  ASSERT_EQ(skin.load(), qv::StageOutcome::Done);
  for (const char* raw : qv::ui::kSkinImageNames) {
    const QString name = QLatin1String(raw);
    const Size* expected = std::find_if(std::begin(sizes), std::end(sizes),
                                        [&](const Size& s) { return name.startsWith(QLatin1String(s.prefix)); });
    EXPECT_EQ(skin.image(name).size(), expected->size) << raw;
    // Each image except the station logo also has a double-size @2x resource, for example 24×24
    // gives 48×48.
    if (name != QLatin1String("PngStationLogo4")) {
      EXPECT_EQ(QImage(QStringLiteral(":/skin/%1@2x.png").arg(name)).size(), expected->size * 2) << raw;
    }
  }
  for (const char* icon : {"PlayIcon", "StopIcon", "SoundIcon", "MenuChevron"}) {
    EXPECT_FALSE(qv::ui::resourceIcon(QLatin1String(icon)).pixmap(16).isNull()) << icon;
  }
  EXPECT_EQ(qv::ui::applicationIcon().availableSizes().size(), 3);
  // After release the skin hands out null images.
  skin.release();
  EXPECT_TRUE(skin.image(QStringLiteral("PngPlay_2")).isNull());
}

// _1 highlighted white, _2 light grey with a dark outline, _3 flat dimmed grey without it.
TEST(Skin, TheSuffixGivesTheLook) {
  qv::ui::Skin skin;
  ASSERT_EQ(skin.load(), qv::StageOutcome::Done);
  // Counts near-opaque pixels (alpha over 200) whose red is under 0x40 as outline, and samples the
  // face at x = width × 11 / 24 and half the height, (11, 12) in a 24×24 image; the mask drops
  // alpha from the colour.
  const auto look = [&](const char* name) {
    const QImage image = skin.image(QLatin1String(name)).toImage();
    int darkOutline = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        darkOutline += c.alpha() > 200 && c.red() < 0x40 ? 1 : 0;
      }
    }
    // The middle of the play triangle is its face.
    return std::pair(image.pixelColor(image.width() * 11 / 24, image.height() / 2).rgb() & 0xFFFFFF, darkOutline);
  };
  EXPECT_EQ(look("PngPlay_1").first, 0xFFFFFFu);
  EXPECT_EQ(look("PngPlay_2").first, 0xB4B4B4u);
  EXPECT_EQ(look("PngPlay_3").first, 0x6A6A6Au);
  EXPECT_GT(look("PngPlay_1").second, 0);
  EXPECT_GT(look("PngPlay_2").second, 0);
  EXPECT_EQ(look("PngPlay_3").second, 0);
}

class MainWindow : public ::testing::Test {
 protected:
  // Stored settings lines go into the profile before the start so the program reads them then;
  // with none, the profile is left as it is.
  void startShown(const QStringList& stored = {}) {
    if (!stored.isEmpty()) {
      run.profile.writeSettings(stored);
    }
    ASSERT_TRUE(run.start());
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    window = MainForm->windowHandle();
  }
  // Only when MainForm is set; the on-top and resize tests call run.finish themselves.
  void TearDown() override {
    if (MainForm) {
      run.finish();
    }
  }

  // A press, a move in two steps and a release through the platform window, as the user drags. The
  // pointer's path is fixed on the screen while the window moves under it.
  void drag(QPoint from, QPoint to) {
    const QPoint origin = MainForm->geometry().topLeft();
    // Maps a point given in the window as it was at the press to where that screen point now is in
    // the moved window: window at (100, 100), target (170, 75), window moved to (120, 115) gives
    // (150, 60).
    const auto local = [&](QPoint inWindowAtStart) {
      return inWindowAtStart + origin - MainForm->geometry().topLeft();
    };
    QTest::mousePress(window, Qt::LeftButton, {}, local(from));
    QTest::mouseMove(window, local((from + to) / 2));
    QTest::mouseMove(window, local(to));
    QTest::mouseRelease(window, Qt::LeftButton, {}, local(to));
  }

  ProgramRun run;
  QWindow* window = nullptr;
};

TEST_F(MainWindow, FirstStartShowsTheStartImagesWithoutATitleBar) {
  startShown();
  EXPECT_TRUE(MainForm->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Quorventale"));
  // 418×314 is the first-start size with no stored bounds, the same size the bounds test uses for
  // its fallback.
  EXPECT_EQ(MainForm->size(), QSize(418, 314));
  EXPECT_TRUE(MainForm->skin().isLoaded());
  // Every button starts in its normal look, _2; the volume bar's empty part uses _1.
  const std::pair<qv::ui::ImageButton*, const char*> startImages[] = {
      {mainWindowPart<qv::ui::ImageButton>("CloseImage"), "PngClose_2"},
      {mainWindowPart<qv::ui::ImageButton>("SmallImage"), "PngMin_2"},
      {mainWindowPart<qv::ui::ImageButton>("MinimizeImage"), "PngHide_2"},
      {mainWindowPart<qv::ui::ImageButton>("OntopImage"), "PngTop_2"},
      {mainWindowPart<qv::ui::ImageButton>("PlayStopImage"), "PngPlay_2"},
      {mainWindowPart<qv::ui::ImageButton>("PreviousImage"), "PngPrevious_2"},
      {mainWindowPart<qv::ui::ImageButton>("NextImage"), "PngNext_2"},
      {mainWindowPart<qv::ui::ImageButton>("iMenu"), "PngMenu_2"},
      {mainWindowPart<qv::ui::ImageButton>("VolEmptyImage"), "PngVolume_1"},
      {mainWindowPart<qv::ui::ImageButton>("VolFullImage"), "PngVolume_2"},
      {mainWindowPart<qv::ui::ImageButton>("EQImage"), "PngEQ_2"},
      {mainWindowPart<qv::ui::ImageButton>("MuteImage"), "PngSound_2"},
      {mainWindowPart<qv::ui::ImageButton>("SettingsImage"), "PngSettings_2"},
  };
  for (const auto& [button, image] : startImages) {
    EXPECT_EQ(button->image(), QLatin1String(image)) << button->objectName().toStdString();
  }
  EXPECT_FALSE(mainWindowPart<QLabel>("LogoImage")->pixmap().isNull());
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("VolEmptyImage")->size(), QSize(100, 24));

  // Every button of the information panel is whole at the first-start size.
  const int panelWidth = mainWindowPart<QWidget>("LargeInfoPanel")->width();
  for (const auto& [button, image] : startImages) {
    if (button->parentWidget() == mainWindowPart<QWidget>("LargeInfoPanel")) {
      EXPECT_TRUE(mainWindowPart<QWidget>("LargeInfoPanel")->rect().contains(button->geometry()))
          << button->objectName().toStdString() << " ends at " << button->geometry().right() << " of " << panelWidth;
    }
  }

  // The window buttons keep their distance from the right edge.
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("CloseImage")->geometry(), QRect(panelWidth - 20, 8, 12, 12));
  // Close sits 20 px and Minimize 74 px in from the panel's right edge, both 8 px down and 12×12.
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("MinimizeImage")->geometry(), QRect(panelWidth - 74, 8, 12, 12));
  MainForm->resize(600, 400);
  // Lets the layout run after the resize so the positions below are the new ones; the close button
  // keeps its 20 px and the title label is 12 px narrower than the panel.
  QCoreApplication::processEvents();
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("CloseImage")->x(),
            mainWindowPart<QWidget>("LargeInfoPanel")->width() - 20);
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->width(),
            mainWindowPart<QWidget>("LargeInfoPanel")->width() - 12);
  // The station and status labels fit their text whenever it changes.
  mainWindowPart<qv::ui::LinkLabel>("StationLabel")->setText(QStringLiteral("A station with a long name"));
  mainWindowPart<qv::ui::LinkLabel>("StatusLabel")->setText(QStringLiteral("128 kbps"));
  QCoreApplication::processEvents();
  // Each label's rect is its sizeHint at a fixed corner, (6, 61) for the station and (23, 78) for
  // the status.
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("StationLabel")->geometry(),
            QRect(QPoint(6, 61), mainWindowPart<qv::ui::LinkLabel>("StationLabel")->sizeHint()));
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("StatusLabel")->geometry(),
            QRect(QPoint(23, 78), mainWindowPart<qv::ui::LinkLabel>("StatusLabel")->sizeHint()));

  MainForm->close();
  EXPECT_FALSE(MainForm->skin().isLoaded()) << "the skin is released when the window closes";
}

// A long title wraps across the panel, and stays wrapped through later layout passes.
TEST_F(MainWindow, ALongTitleStaysWrappedAfterTheEventLoop) {
  startShown();
  const QString title = QStringLiteral("An artist with a long name - A song whose title goes on well past the panel");
  // The title comes in as a stream status report, the way a playing stream sets it.
  MainForm->StreamStatusMessage(qv::playback::StatusReport::title(title));
  mainWindowPart<qv::ui::LinkLabel>("StationLabel")
      ->setText(QStringLiteral("Radio"));  // another label's change lays the panel out again
  MainForm->resize(MainForm->width() + 10, MainForm->height());
  // Waits and then flushes events, so deferred layout passes caused by the label change and the
  // resize have run before the checks.
  QTest::qWait(50);
  QCoreApplication::processEvents();
  EXPECT_TRUE(mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->wordWrap());
  // The wrapped title reaches the panel's right edge, and its height must equal heightForWidth at
  // that width, so the wrap is not lost by a later pass.
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->width(),
            mainWindowPart<QWidget>("LargeInfoPanel")->width() - mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->x());
  EXPECT_GT(mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->height(), 17) << "more than one line";
  EXPECT_EQ(mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->height(),
            mainWindowPart<qv::ui::LinkLabel>("TrackLabel")
                ->heightForWidth(mainWindowPart<qv::ui::LinkLabel>("TrackLabel")->width()));

  // The layout has settled: an idle window asks for no more passes.
  struct LayoutCount : QObject {
    int requests = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      requests += event->type() == QEvent::LayoutRequest ? 1 : 0;
      return false;
    }
  } count;
  mainWindowPart<QWidget>("LargeInfoPanel")->installEventFilter(&count);
  // Over 200 ms of idle time one late request is allowed; a layout that kept asking again would
  // exceed it.
  QTest::qWait(200);
  mainWindowPart<QWidget>("LargeInfoPanel")->removeEventFilter(&count);
  EXPECT_LE(count.requests, 1);
}

// A list rebuilt empty leaves nothing to play: the play button is dimmed.
TEST_F(MainWindow, AListRebuiltEmptyDimsThePlayButton) {
  startShown();
  // One station, so Play has something and shows its normal _2 look; emptying the list dims it to
  // _3 and leaves no current station, -1.
  MainForm->Stations.replaceAll({{QStringLiteral("A"), QStringLiteral("http://127.0.0.1:1/"), {}, {}}});
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PlayStopImage")->image(), QStringLiteral("PngPlay_2"));
  MainForm->Stations.replaceAll({});
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PlayStopImage")->image(), QStringLiteral("PngPlay_3"));
  EXPECT_EQ(MainForm->Stations.CurrentStation, -1);
}

// Bounds stored while another screen was attached would leave the window out of reach.
TEST(MainWindowBounds, StoredBoundsOffEveryScreenGiveTheFallback) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  struct Case {
    QRect stored;
    bool kept;
  };
  // A stored rect is kept while reachable; a top above the screen is refused even when the rest of
  // the window would show, as with y = −300 and height 400.
  const Case cases[] = {
      {{20, 30, 500, 400}, true},
      {{screen.right() - 100, 30, 500, 400}, true},  // partly off the right edge, still reachable
      {{screen.right() + 200, 30, 500, 400}, false},
      {{20, -300, 500, 400}, false},  // the top edge above the screen
      {{-5000, -5000, 500, 400}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.x());
    // A fresh run per case, so each case starts from its own profile with only these four values.
    ProgramRun caseRun;
    caseRun.profile.writeSettings(
        {QStringLiteral("\"WindowLeft\"=dword:%1").arg(static_cast<quint32>(c.stored.x()), 8, 16, QLatin1Char('0')),
         QStringLiteral("\"WindowTop\"=dword:%1").arg(static_cast<quint32>(c.stored.y()), 8, 16, QLatin1Char('0')),
         QStringLiteral("\"WindowWidth\"=dword:000001f4"), QStringLiteral("\"WindowHeight\"=dword:00000190")});
    ASSERT_TRUE(caseRun.start());
    // The fallback puts the top-left at half the screen's size, rounded: a 1920×1080 screen gives
    // (960, 540) with the first-start 418×314.
    const QRect fallback(static_cast<int>(std::lrint(screen.width() / 2.0)),
                         static_cast<int>(std::lrint(screen.height() / 2.0)), 418, 314);
    EXPECT_EQ(MainForm->geometry(), c.kept ? c.stored : fallback);
    // Each run is finished before the next case starts one.
    caseRun.finish();
  }
}

TEST_F(MainWindow, OnTopFromTheSettingsAndByTheButton) {
  startShown({QStringLiteral("\"AlwaysOnTop\"=dword:00000001")});
  EXPECT_TRUE(MainForm->alwaysOnTop());
  // With on-top set, the button shows the Untop image, the action a click would take.
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("OntopImage")->image(), QStringLiteral("PngUntop_2"));
  enter(mainWindowPart<qv::ui::ImageButton>("OntopImage"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("OntopImage")->image(), QStringLiteral("PngUntop_1"));
  leave(mainWindowPart<qv::ui::ImageButton>("OntopImage"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("OntopImage")->image(), QStringLiteral("PngUntop_2"));

  QTest::mouseClick(mainWindowPart<qv::ui::ImageButton>("OntopImage"), Qt::LeftButton);
  EXPECT_FALSE(MainForm->alwaysOnTop());
  EXPECT_TRUE(MainForm->isVisible());
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("OntopImage")->image(), QStringLiteral("PngTop_2"));
  run.finish();
  // The new value is written on finish, as a dword of 0.
  EXPECT_TRUE(run.profile.settingsText().contains("\"AlwaysOnTop\"=dword:00000000\n"));
}

TEST_F(MainWindow, HoverSwapsFollowTheStateAtTheMomentOfTheEvent) {
  startShown();
  enter(mainWindowPart<qv::ui::ImageButton>("CloseImage"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("CloseImage")->image(), QStringLiteral("PngClose_1"));
  leave(mainWindowPart<qv::ui::ImageButton>("CloseImage"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("CloseImage")->image(), QStringLiteral("PngClose_2"));

  enter(mainWindowPart<qv::ui::ImageButton>("PlayStopImage"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PlayStopImage")->image(), QStringLiteral("PngPlay_1"));

  // Nothing plays: the mute button does not change.
  enter(mainWindowPart<qv::ui::ImageButton>("MuteImage"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("MuteImage")->image(), QStringLiteral("PngSound_2"));

  // The first station with looping off: a dimmed previous button stays dimmed; with looping on it lights.
  MainForm->Stations.CurrentStation = 0;
  // The dimmed image is set by hand to stand for the first station with looping off.
  mainWindowPart<qv::ui::ImageButton>("PreviousImage")->setImage(QStringLiteral("PngPrevious_3"));
  enter(mainWindowPart<qv::ui::ImageButton>("PreviousImage"));
  leave(mainWindowPart<qv::ui::ImageButton>("PreviousImage"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PreviousImage")->image(), QStringLiteral("PngPrevious_3"));
  SettingsForm->LoopStationCheckBox->setChecked(true);
  // Only the loop setting changed between the two enters, so the lit image shows the rule is
  // checked when the pointer enters.
  enter(mainWindowPart<qv::ui::ImageButton>("PreviousImage"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("PreviousImage")->image(), QStringLiteral("PngPrevious_1"));
}

TEST_F(MainWindow, ButtonsShowTheEqualizerTheSettingsAndThePlaylistMenu) {
  startShown();
  QTest::mouseClick(mainWindowPart<qv::ui::ImageButton>("EQImage"), Qt::LeftButton);
  // EQ toggles the equalizer panel and its splitter together.
  EXPECT_FALSE(mainWindowPart<QWidget>("EQPanel")->isHidden());
  EXPECT_TRUE(mainWindowPart<qv::ui::SplitterBar>("Splitter2")->isVisible());
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("EQImage")->image(), QStringLiteral("PngEQ_2"))
      << "the panel's visibility is not shown";
  QTest::mouseClick(mainWindowPart<qv::ui::ImageButton>("EQImage"), Qt::LeftButton);
  EXPECT_TRUE(mainWindowPart<QWidget>("EQPanel")->isHidden());
  EXPECT_FALSE(mainWindowPart<qv::ui::SplitterBar>("Splitter2")->isVisible());

  QTest::mouseClick(mainWindowPart<qv::ui::ImageButton>("SettingsImage"), Qt::LeftButton);
  EXPECT_TRUE(SettingsForm->isVisible());

  QTest::mouseClick(mainWindowPart<qv::ui::ImageButton>("iMenu"), Qt::LeftButton);
  ASSERT_TRUE(mainWindowPart<QMenu>("PlaylistButtonPopup")->isVisible());
  // Below the button, or pushed up just enough to stay on the screen.
  const QPoint below = mainWindowPart<qv::ui::ImageButton>("iMenu")->mapToGlobal(QPoint(0, 24));
  const QRect screen = MainForm->screen()->availableGeometry();
  EXPECT_EQ(mainWindowPart<QMenu>("PlaylistButtonPopup")->pos(),
            QPoint(below.x(),
                   std::min(below.y(), screen.bottom() + 1 - mainWindowPart<QMenu>("PlaylistButtonPopup")->height())));
  // Separators have empty text, so they appear as empty captions in the list.
  QStringList captions;
  for (const QAction* action : mainWindowPart<QMenu>("PlaylistButtonPopup")->actions()) {
    captions.append(action->text());
  }
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Open Playlist"), QStringLiteral("Save Playlist"),
                                   QStringLiteral("Add Station"), QString(), QStringLiteral("History"),
                                   QStringLiteral("Sleep timer"), QString(), QStringLiteral("Find stations\u2026"),
                                   QStringLiteral("Check my stations\u2026")}));
  mainWindowPart<QMenu>("PlaylistButtonPopup")->close();
}

// Every way into compact mode has a way back, and the main window comes back where it was.
TEST_F(MainWindow, CompactModeHandsOverToThePopupPlayerAndBack) {
  startShown();
  // Forces the tray check to true so the tray paths run whatever the platform reports.
  MainForm->tray().setAvailability([] { return true; });  // the desktop shows tray icons
  const QRect bounds = MainForm->geometry();
  // Each way back must leave the same state: main window normal, shown, at its old bounds, popup
  // hidden.
  const auto expectMainWindowBack = [&] {
    EXPECT_FALSE(MainForm->compactMode());
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_FALSE(MainForm->isMinimized());
    EXPECT_EQ(MainForm->geometry(), bounds);
    EXPECT_FALSE(PopupForm->isVisible());
  };

  // Tray option on: the tray icon comes with the popup; a single click on it leaves the main window
  // hidden, a double click brings it back and takes the icon away.
  SettingsForm->TrayCheckBox->setChecked(true);
  QTest::mouseClick(mainWindowPart<qv::ui::ImageButton>("SmallImage"), Qt::LeftButton);
  EXPECT_TRUE(MainForm->compactMode());
  EXPECT_FALSE(MainForm->isVisible());
  ASSERT_TRUE(PopupForm->isVisible());
  EXPECT_EQ(PopupForm->windowType(), Qt::Tool) << "the tray icon stands for the program; no taskbar button";
  EXPECT_TRUE(PopupForm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(MainForm->tray().isVisible());
  const QRect workArea = PopupForm->screen()->availableGeometry();
  // The popup's outer frame ends 10 px inside the work area's bottom-right; the +1 turns QRect's
  // inclusive corners into edges, so a 1920×1040 work area ends the frame at (1910, 1030).
  EXPECT_EQ(PopupForm->frameGeometry().bottomRight() + QPoint(1, 1),
            workArea.bottomRight() + QPoint(1, 1) - QPoint(10, 10));
  // With the popup hidden, a single tray click shows it again but not the main window.
  PopupForm->hide();
  MainForm->TrayIcon1Click();
  EXPECT_TRUE(PopupForm->isVisible());
  EXPECT_FALSE(MainForm->isVisible());
  MainForm->TrayIcon1DblClick();
  expectMainWindowBack();
  EXPECT_FALSE(MainForm->tray().isVisible());

  // Tray option off: the popup gets a taskbar button of its own, and its icon leads back.
  SettingsForm->TrayCheckBox->setChecked(false);
  QTest::mouseClick(mainWindowPart<qv::ui::ImageButton>("SmallImage"), Qt::LeftButton);
  EXPECT_TRUE(PopupForm->isVisible());
  EXPECT_EQ(PopupForm->windowType(), Qt::Window);
  EXPECT_FALSE(MainForm->tray().isVisible());
  QTest::mouseClick(PopupForm->AppImage, Qt::LeftButton);
  expectMainWindowBack();

  // The popup keeps that taskbar button; "Restore" in the tray menu is another way back.
  SettingsForm->TrayCheckBox->setChecked(true);
  QTest::mouseClick(mainWindowPart<qv::ui::ImageButton>("SmallImage"), Qt::LeftButton);
  // The tray option is back on, yet the popup stays a normal window; the tray Restore action still
  // leads back.
  EXPECT_EQ(PopupForm->windowType(), Qt::Window);
  MainForm->tray().Restore1->trigger();
  expectMainWindowBack();
  EXPECT_FALSE(MainForm->tray().isVisible());
}

TEST_F(MainWindow, ScreenshotShowsTheBackgroundAndTheActiveTopLine) {
  startShown();
  // The window must be active so the top line is drawn in its active colour.
  MainForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
  ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
  const QImage shot = MainForm->grab().toImage();
  const QPoint infoBackground = mainWindowPart<QWidget>("LargeInfoPanel")->mapTo(MainForm, QPoint(150, 60));
  // Background 0x373737 at a point inside the information panel; row 0 is the 0x272727 top line,
  // and the content begins at row 1.
  EXPECT_EQ(shot.pixelColor(infoBackground), QColor(0x37, 0x37, 0x37));
  EXPECT_EQ(shot.pixelColor(200, 0), QColor(0x27, 0x27, 0x27));
  EXPECT_EQ(shot.pixelColor(200, 1), QColor(0x37, 0x37, 0x37)) << "the content starts one pixel lower";
  EXPECT_EQ(mainWindowPart<QWidget>("LargePanel")->y(), 1);

  // Label text in the label colour: its brightest (most covered) pixels come close to it.
  mainWindowPart<qv::ui::LinkLabel>("StationLabel")->setText(QStringLiteral("HHHH"));
  QCoreApplication::processEvents();
  const QImage label = MainForm
                           ->grab(QRect(mainWindowPart<qv::ui::LinkLabel>("StationLabel")->mapTo(MainForm, QPoint()),
                                        mainWindowPart<qv::ui::LinkLabel>("StationLabel")->size()))
                           .toImage();
  // Starts at the background colour, so only pixels lighter than it replace it; "HHHH" has fully
  // covered vertical strokes, whose pixels come within 12 per channel of 0xBBDDFF.
  QColor brightest(0x37, 0x37, 0x37);
  for (int y = 0; y < label.height(); ++y) {
    for (int x = 0; x < label.width(); ++x) {
      if (label.pixelColor(x, y).lightness() > brightest.lightness()) {
        brightest = label.pixelColor(x, y);
      }
    }
  }
  EXPECT_NEAR(brightest.red(), 0xBB, 12);
  EXPECT_NEAR(brightest.green(), 0xDD, 12);
  EXPECT_NEAR(brightest.blue(), 0xFF, 12);

  // Maximized, the top line goes: the layout's top margin drops from 1 to 0 and comes back on
  // showNormal.
  MainForm->showMaximized();
  QCoreApplication::processEvents();
  EXPECT_EQ(MainForm->layout()->contentsMargins().top(), 0) << "maximized: the content starts at the top";
  MainForm->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(MainForm->layout()->contentsMargins().top(), 1);
}

TEST_F(MainWindow, DraggingTheBackgroundMovesTheWindowAndControlsDoNot) {
  startShown();
  const QRect workArea = MainForm->screen()->availableGeometry();
  // Moved well inside the work area so the drags below start away from its edges, where the logo
  // drag snaps.
  MainForm->move(workArea.x() + 100, workArea.y() + 100);
  QCoreApplication::processEvents();
  const QPoint start = MainForm->pos();

  const QPoint infoBackground = mainWindowPart<QWidget>("LargeInfoPanel")->mapTo(MainForm, QPoint(150, 60));
  drag(infoBackground, infoBackground + QPoint(40, 30));
  EXPECT_EQ(MainForm->pos(), start + QPoint(40, 30));

  // Controls keep the press: a button, a label, the station list region.
  for (QWidget* control : {static_cast<QWidget*>(mainWindowPart<qv::ui::ImageButton>("PlayStopImage")),
                           static_cast<QWidget*>(mainWindowPart<qv::ui::LinkLabel>("StationLabel")),
                           static_cast<QWidget*>(mainWindowPart<QWidget>("PLRightPanel"))}) {
    // Set in each pass so the station label has text, and so a size, for the press to land on.
    mainWindowPart<qv::ui::LinkLabel>("StationLabel")->setText(QStringLiteral("Radio One"));
    QCoreApplication::processEvents();
    const QPoint on = control->mapTo(MainForm, control->rect().center());
    drag(on, on + QPoint(25, 25));
    EXPECT_EQ(MainForm->pos(), start + QPoint(40, 30)) << control->objectName().toStdString();
  }

  // The logo moves the window too; near the work area's left edge it snaps onto it.
  const QPoint logo = mainWindowPart<QLabel>("LogoImage")->mapTo(MainForm, QPoint(60, 60));
  // Drags left until the window is 6 px from the work area's left edge: at x 140 with the edge at
  // 0, a drag of 134 would leave it at 6, and it snaps to 0.
  drag(logo, logo - QPoint(MainForm->x() - workArea.x() - 6, 0));
  EXPECT_EQ(MainForm->x(), workArea.x());
}

TEST_F(MainWindow, ResizeBordersAndSplitters) {
  startShown();
  MainForm->setGeometry(50, 50, 418, 314);
  QCoreApplication::processEvents();
  // The pointer over a zone shows its resize cursor, and the normal one away from the edges.
  QTest::mouseMove(window, QPoint(414, 310));
  EXPECT_EQ(MainForm->cursor().shape(), Qt::SizeFDiagCursor);
  QTest::mouseMove(window, QPoint(200, 3));
  EXPECT_EQ(MainForm->cursor().shape(), Qt::SizeVerCursor);
  QTest::mouseMove(window, QPoint(200, 60));
  EXPECT_EQ(MainForm->cursor().shape(), Qt::ArrowCursor);

  // The bottom-right corner zone.
  drag(QPoint(414, 310), QPoint(464, 350));
  // Dragged by (50, 40) from the corner: 418×314 becomes 468×354 with the top-left unchanged.
  EXPECT_EQ(MainForm->geometry(), QRect(50, 50, 468, 354));
  // The top-left corner: 3 below the top and 5 from the left.
  drag(QPoint(5, 3), QPoint(-15, -7));
  // The drag is (−20, −10): the top-left goes to (30, 40) and the size grows by the same, to
  // 488×364.
  EXPECT_EQ(MainForm->geometry(), QRect(30, 40, 488, 364));

  // Splitter1 sets the logo's width, which is stored as Preview.
  QTest::mousePress(mainWindowPart<qv::ui::SplitterBar>("Splitter1"), Qt::LeftButton, {}, QPoint(1, 20));
  QTest::mouseMove(mainWindowPart<qv::ui::SplitterBar>("Splitter1"), QPoint(21, 20));
  QTest::mouseRelease(mainWindowPart<qv::ui::SplitterBar>("Splitter1"), Qt::LeftButton, {}, QPoint(21, 20));
  // A 20 px drag leaves the logo 148 wide; that width is stored as Preview, 0x94.
  EXPECT_EQ(mainWindowPart<QLabel>("LogoImage")->width(), 148);
  // infoPanelSplitter sets the information panel's height.
  QTest::mousePress(mainWindowPart<qv::ui::SplitterBar>("infoPanelSplitter"), Qt::LeftButton, {}, QPoint(100, 1));
  QTest::mouseMove(mainWindowPart<qv::ui::SplitterBar>("infoPanelSplitter"), QPoint(100, 11));
  QTest::mouseRelease(mainWindowPart<qv::ui::SplitterBar>("infoPanelSplitter"), Qt::LeftButton, {}, QPoint(100, 11));
  // A 10 px drag down sets the top panel to 144 px.
  EXPECT_EQ(mainWindowPart<QWidget>("LargePanel")->height(), 144);
  run.finish();
  // Written on finish: Preview 0x94 = 148 and WindowWidth 0x1e8 = 488, the width after the corner
  // drags.
  EXPECT_TRUE(run.profile.settingsText().contains("\"Preview\"=dword:00000094\n"));
  EXPECT_TRUE(run.profile.settingsText().contains("\"WindowWidth\"=dword:000001e8\n"));
}

}  // namespace
