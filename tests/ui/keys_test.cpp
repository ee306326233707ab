// The main window's keys: the decision table, and the routing through the real window.
#include "keys.h"
#include "playback_controller.h"
#include "program_run.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qv::ui::KeyAction;

TEST(Keys, DecisionTable) {
  // One row per key press: whether the focus is on a plain list box, whether a stream plays, the
  // actions decideKey must return in order, and whether the key is kept from the focused widget.
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    bool onPlainList;
    bool playing;
    std::vector<KeyAction> actions;
    bool consumed;
  };
  // A default-constructed flag set: no modifier held.
  const Qt::KeyboardModifiers none;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  // Shift and Keypad leave the arrows as volume keys and Ctrl+Alt leaves M as mute, while Ctrl+O
  // and Ctrl+P fail with an extra Shift or Alt, and Ctrl+O also with the left button held; stop
  // gives nothing when nothing plays, and play-pause gives nothing while playing.
  const Case cases[] = {
      {Qt::Key_Up, none, {}, false, false, {KeyAction::VolumeUp}, true},
      {Qt::Key_Right, Qt::ShiftModifier, {}, false, false, {KeyAction::VolumeUp}, true},
      {Qt::Key_Left, none, {}, false, false, {KeyAction::VolumeDown}, true},
      {Qt::Key_Down, Qt::KeypadModifier, {}, false, false, {KeyAction::VolumeDown}, true},
      {Qt::Key_PageDown, none, {}, false, false, {KeyAction::Next}, false},
      {Qt::Key_MediaNext, none, {}, false, false, {KeyAction::Next}, false},
      {Qt::Key_PageUp, none, {}, false, false, {KeyAction::Previous}, false},
      {Qt::Key_MediaPrevious, none, {}, false, false, {KeyAction::Previous}, false},
      {Qt::Key_Play, none, {}, false, false, {KeyAction::Play}, false},
      {Qt::Key_MediaStop, none, {}, false, true, {KeyAction::Stop}, false},
      {Qt::Key_MediaStop, none, {}, false, false, {}, false},  // nothing plays: nothing to stop
      {Qt::Key_MediaTogglePlayPause, none, {}, false, true, {}, false},
      {Qt::Key_M, none, {}, false, false, {KeyAction::Mute}, false},
      {Qt::Key_M, ctrl | Qt::AltModifier, {}, false, false, {KeyAction::Mute}, false},
      {Qt::Key_O, ctrl, {}, false, false, {KeyAction::ShowSettings}, false},
      {Qt::Key_O, ctrl | Qt::ShiftModifier, {}, false, false, {}, false},
      {Qt::Key_O, ctrl, Qt::LeftButton, false, false, {}, false},
      {Qt::Key_O, none, {}, false, false, {}, false},
      {Qt::Key_P, ctrl, {}, false, false, {KeyAction::TogglePlaylist}, false},
      {Qt::Key_P, ctrl | Qt::AltModifier, {}, false, false, {}, false},
      // A plain list box keeps the keys that move in it; the others act as anywhere else.
      {Qt::Key_Up, none, {}, true, false, {}, false},
      {Qt::Key_Down, none, {}, true, false, {}, false},
      {Qt::Key_PageDown, none, {}, true, false, {}, false},
      {Qt::Key_PageUp, none, {}, true, false, {}, false},
      {Qt::Key_Left, none, {}, true, false, {KeyAction::VolumeDown}, true},
      {Qt::Key_Right, none, {}, true, false, {KeyAction::VolumeUp}, true},
      {Qt::Key_M, none, {}, true, false, {KeyAction::Mute}, true},
      {Qt::Key_MediaNext, none, {}, true, false, {KeyAction::Next}, false},
      {Qt::Key_P, ctrl, {}, true, false, {KeyAction::TogglePlaylist}, false},
  };
  for (const Case& c : cases) {
    // Names the combination, such as "Ctrl+O", in any failure so the failing row can be found.
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    const qv::ui::KeyDecision decision = qv::ui::decideKey(c.key, c.modifiers, c.buttons, c.onPlainList, c.playing);
    EXPECT_EQ(decision.actions, c.actions);
    EXPECT_EQ(decision.consumed, c.consumed);
  }
}

// The list panel's controls, as they will sit in the right half of the station list region.
struct ListControls {
  // The widgets are children of the main window's PLRightPanel, which owns and deletes them; the
  // struct only keeps pointers.
  ListControls() {
    SearchEdit = new QLineEdit(mainWindowPart<QWidget>("PLRightPanel"));
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    StationsList = new QListWidget(mainWindowPart<QWidget>("PLRightPanel"));
    StationsList->setObjectName(QStringLiteral("StationsList"));
    // Three rows with the first current: in the list test Down goes to row 1 and PageDown to the
    // last, row 2.
    StationsList->addItems({QStringLiteral("1. One"), QStringLiteral("2. Two"), QStringLiteral("3. Three")});
    StationsList->setCurrentRow(0);
  }
  QLineEdit* SearchEdit;
  QListWidget* StationsList;
};

class KeysInTheWindow : public ::testing::Test {
 protected:
  // The controls need the started main window's panel, and the window must be exposed before key
  // clicks on its platform window reach the focused widget.
  void SetUp() override {
    ASSERT_TRUE(run.start());
    controls = std::make_unique<ListControls>();
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    // Keys are clicked on this platform window and delivered from there to the focused widget.
    window = MainForm->windowHandle();
  }
  void TearDown() override { run.finish(); }

  ProgramRun run;
  std::unique_ptr<ListControls> controls;
  QWindow* window = nullptr;
};

TEST_F(KeysInTheWindow, ArrowKeysInTheSearchBoxChangeTheVolumeInsteadOfTheCaret) {
  SettingsForm->KeyStepSpin->setValue(7);
  MainForm->playbackController().setVolume(50);
  controls->SearchEdit->setText(QStringLiteral("jazz"));
  controls->SearchEdit->setFocus();
  controls->SearchEdit->setCursorPosition(2);

  // Step 7 from 50: Up gives 57, then two Lefts give 57 − 14 = 43.
  QTest::keyClick(window, Qt::Key_Up);
  EXPECT_EQ(MainForm->playbackController().volume(), 57);
  QTest::keyClick(window, Qt::Key_Left);
  QTest::keyClick(window, Qt::Key_Left);
  EXPECT_EQ(MainForm->playbackController().volume(), 43);
  EXPECT_EQ(controls->SearchEdit->cursorPosition(), 2) << "the volume keys are consumed";

  // 98 + 7 would be 105; the volume stops at 100.
  MainForm->playbackController().setVolume(98);
  QTest::keyClick(window, Qt::Key_Right);
  EXPECT_EQ(MainForm->playbackController().volume(), 100);

  // The tag check list is not a plain list box: the arrows change the volume there too.
  mainWindowPart<QListWidget>("TagsListBox")->setFocus();
  // From 100, Down takes one step of 7 off, giving 93, which would not happen on a plain list box.
  QTest::keyClick(window, Qt::Key_Down);
  EXPECT_EQ(MainForm->playbackController().volume(), 93);

  // Keys the window does not consume reach the search box.
  controls->SearchEdit->setFocus();
  // The consumed arrows left the caret at 2, so M is typed between "ja" and "zz".
  QTest::keyClick(window, Qt::Key_M);
  EXPECT_EQ(controls->SearchEdit->text(), QStringLiteral("jamzz"));
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("MuteImage")->image(), QStringLiteral("PngSound_2"))
      << "with no stream M mutes nothing";
}

TEST_F(KeysInTheWindow, UpAndDownMoveInTheStationListWhileLeftRightAndMActOnTheVolume) {
  SettingsForm->KeyStepSpin->setValue(5);
  MainForm->playbackController().setVolume(50);
  controls->StationsList->setFocus();
  // Step 5 from 50: Down moves to row 1 and PageDown to row 2, the last, with the volume
  // untouched.
  QTest::keyClick(window, Qt::Key_Down);
  QTest::keyClick(window, Qt::Key_PageDown);
  EXPECT_EQ(MainForm->playbackController().volume(), 50);
  EXPECT_EQ(controls->StationsList->currentRow(), 2);
  // PageDown stayed in the list, so the window's Next handling was not reached.
  EXPECT_FALSE(run.trace.notes.contains(QStringLiteral("Next skipped: its subsystem is not built yet")));

  // As right after a double-click on a station: the list has the focus.
  QTest::keyClick(window, Qt::Key_Left);
  EXPECT_EQ(MainForm->playbackController().volume(), 45);
  // Left took 50 to 45; two Rights give 45 + 10 = 55.
  QTest::keyClick(window, Qt::Key_Right);
  QTest::keyClick(window, Qt::Key_Right);
  EXPECT_EQ(MainForm->playbackController().volume(), 55);
  QTest::keyClick(window, Qt::Key_Up);
  EXPECT_EQ(controls->StationsList->currentRow(), 1);
  // The only row starting with M: if M reached the list, its type-ahead search would make this row
  // current.
  controls->StationsList->addItem(QStringLiteral("Metal FM"));
  QTest::keyClick(window, Qt::Key_M);
  EXPECT_EQ(controls->StationsList->currentRow(), 1) << "M mutes; it is not a jump to \"Metal FM\"";
  EXPECT_EQ(MainForm->playbackController().volume(), 55);
}

TEST_F(KeysInTheWindow, CtrlPTogglesTheListsAndCtrlOShowsTheSettingsWindow) {
  controls->SearchEdit->setFocus();
  QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
  // The playlist panel starts shown, so the first Ctrl+P hides it and the second shows it again.
  EXPECT_TRUE(mainWindowPart<QWidget>("PlaylistPanel")->isHidden());
  QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(mainWindowPart<QWidget>("PlaylistPanel")->isHidden()) << "Ctrl+Alt+P does nothing";
  QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
  EXPECT_FALSE(mainWindowPart<QWidget>("PlaylistPanel")->isHidden());

  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(SettingsForm->isVisible()) << "Ctrl+Shift+O does nothing";
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(SettingsForm->isVisible());
  // The settings window opens without blocking the main window.
  EXPECT_FALSE(SettingsForm->isModal());

  // Page keys step through the stations by the buttons' handlers (empty links: nothing is fetched).
  MainForm->Stations.replaceAll({{QStringLiteral("One"), {}, {}, {}}, {QStringLiteral("Two"), {}, {}, {}}});
  MainForm->Stations.CurrentStation = 0;
  QTest::keyClick(window, Qt::Key_PageDown);
  EXPECT_EQ(MainForm->Stations.CurrentStation, 1);
  QTest::keyClick(window, Qt::Key_PageUp);
  EXPECT_EQ(MainForm->Stations.CurrentStation, 0);
}

}  // namespace
