// The main window's sound controls: the volume sources, mute, the level brackets and the
// equalizer panel, on the real window and, where the stream matters, on a real local stream.
#include "engine.h"
#include "eq_presets.h"
#include "playback_controller.h"
#include "program_run.h"
#include "sound/eq_panel.h"
#include "stream_server.h"
#include "volume_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

namespace engine = qv::engine;

// Sends a synthetic mouse event straight to the widget at horizontal position x and a fixed y of
// 10. Because it skips the window system, the widget's handler has run by the time the call
// returns.
void mouse(QWidget* widget, QEvent::Type type, int x, Qt::MouseButton button) {
  const QPointF local(x, 10);
  // A release reports no buttons held, as real releases do. A press or move reports the given
  // button as held, so a move with Qt::LeftButton counts as a drag and one with Qt::NoButton does
  // not.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// Delivers a vertical wheel event of delta units at a point inside the widget; 120 is one standard
// notch. The pixel delta is null, so only the angle delta counts.
void wheel(QWidget* widget, int delta) {
  const QPointF local(5, 5);
  QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(widget, &event);
}

// Reads the engine's volume attribute for the stream. The -1 start value comes back unchanged if
// the engine does not fill it, and no expected value in these tests is negative.
float streamVolume(engine::Handle stream) {
  float volume = -1.0F;
  engine::channelGetAttribute(stream, engine::Attribute::Volume, &volume);
  return volume;
}

// Starts a full program run and shows the main window, then waits until it is exposed so that
// widget sizes are real before the mouse and width checks. TearDown ends the run.
class SoundControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT failing in SetUp keeps the test body from running on a program that did not start.
    ASSERT_TRUE(run.start());
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
  }
  void TearDown() override { run.finish(); }

  ProgramRun run;
};

TEST_F(SoundControls, BarPressAndDragSetTheVolumeAndTheBrightBarFollowsThePointer) {
  QWidget* empty = mainWindowPart<qv::ui::ImageButton>("VolEmptyImage");
  QWidget* full = mainWindowPart<qv::ui::ImageButton>("VolFullImage");
  // Starting at 100 makes the right-button press observable: any change from it would show up as a
  // value other than 100.
  MainForm->playbackController().setVolume(100);

  mouse(empty, QEvent::MouseButtonPress, 40, Qt::RightButton);
  EXPECT_EQ(MainForm->playbackController().volume(), 100) << "only the left button sets the volume";

  // In this window a press position in pixels equals the volume, so x 40 gives volume 40 and a
  // 40-pixel bright bar.
  mouse(empty, QEvent::MouseButtonPress, 40, Qt::LeftButton);
  EXPECT_EQ(MainForm->playbackController().volume(), 40);
  EXPECT_EQ(full->width(), 40);

  struct Step {
    int x;
    int volume;
    int brightWidth;
  };
  // Past the ends the volume stops at 0 and 100 while the bright bar and its hint follow.
  for (const Step& step : {Step{70, 70, 70}, Step{130, 100, 130}, Step{-5, 0, 0}, Step{25, 25, 25}}) {
    // Each move goes to the bright bar with the left button held. At x 130 the volume clamps to
    // 100 while the bar widens to 130 and its tooltip reads 130. At x -5 the volume and width are
    // both 0 but the tooltip still reads -5.
    SCOPED_TRACE(step.x);
    mouse(full, QEvent::MouseMove, step.x, Qt::LeftButton);
    EXPECT_EQ(MainForm->playbackController().volume(), step.volume);
    EXPECT_EQ(full->width(), step.brightWidth);
    EXPECT_EQ(full->toolTip(), QString::number(step.x));
  }

  // After the release, a move over the empty bar with no button held must leave the volume at 25,
  // the last dragged value.
  mouse(full, QEvent::MouseButtonRelease, 25, Qt::LeftButton);
  mouse(empty, QEvent::MouseMove, 90, Qt::NoButton);
  EXPECT_EQ(MainForm->playbackController().volume(), 25) << "after the release a move does nothing";

  // Any other source sizes the bright bar to the position.
  MainForm->playbackController().setVolume(60);
  // A volume set through the controller also resizes the bright bar: 60 gives a 60-pixel width.
  EXPECT_EQ(full->width(), 60);
}

TEST_F(SoundControls, WheelMovesTheVolumeByItsStepExceptOverAPlainList) {
  struct Case {
    const char* over;
    int delta;
    int step;
    bool invert;
    int start;
    int expected;
  };
  // The rows run in order, and one pending half notch carries over between rows even though
  // setVolume resets the start to 50. The first 60-delta row waits, the second completes a notch
  // to reach 60, the third waits again, and the -120 row then gives 40, so the half notch is
  // discarded, not netted. Other traces: -240 is two notches down, inverted to up, 2 × 7 turns 50
  // into 64. 95 + 10 clamps to 100 and 30 − 50 clamps to 0. StationsList leaves 50 unchanged.
  const Case cases[] = {
      {"LargeInfoPanel", 120, 10, false, 50, 60},  {"LargeInfoPanel", -120, 10, false, 50, 40},
      {"LargeInfoPanel", 120, 10, true, 50, 40},   {"LargeInfoPanel", -240, 7, true, 50, 64},
      {"LargeInfoPanel", 120, 10, false, 95, 100}, {"LargeInfoPanel", -120, 50, false, 30, 0},
      {"LargeInfoPanel", 60, 10, false, 50, 50},  // half a notch waits for the other half
      {"LargeInfoPanel", 60, 10, false, 50, 60},   {"LargeInfoPanel", 60, 10, false, 50, 50},
      {"LargeInfoPanel", -120, 10, false, 50, 40},  // turning back drops the half notch
      {"TrackBar3", 120, 5, false, 50, 55},         // the window takes the wheel before its controls
      {"SearchEdit", -120, 5, false, 50, 45},      {"StationsList", 120, 10, false, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.over) + " " + std::to_string(c.delta) + (c.invert ? " inverted" : ""));
    // The step and invert values are read from the settings window's controls, so setting them per
    // row is enough for the next wheel event.
    SettingsForm->MouseStepSpin->setValue(c.step);
    SettingsForm->InvertMouseCheckBox->setChecked(c.invert);
    MainForm->playbackController().setVolume(c.start);
    auto* target = MainForm->findChild<QWidget*>(QLatin1String(c.over));
    ASSERT_NE(target, nullptr);
    // A list widget's wheel events arrive on its viewport, so the event is sent there; SearchEdit
    // is not a scroll area and gets the event itself.
    if (auto* list = qobject_cast<QAbstractScrollArea*>(target)) {
      target = list->viewport();
    }
    wheel(target, c.delta);
    EXPECT_EQ(MainForm->playbackController().volume(), c.expected);
  }
}

TEST_F(SoundControls, BandFocusShowsCustomAndOnlyTheUserChoosesAPreset) {
  qv::ui::EqPanel& eq = *mainWindowPart<qv::ui::EqPanel>("Equalizer");
  // Opens the equalizer panel through the EQ image handler. The window is then activated because
  // hasFocus reports true only in an active window.
  MainForm->EQImageClick();
  MainForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
  ASSERT_EQ(eq.presetList->currentText(), QStringLiteral("Flat"));
  // Nineteen entries. The preset test below uses index 0 as Custom, 1 as Flat, 6 as Bass and 18 as
  // Techno.
  ASSERT_EQ(eq.presetList->count(), 19);

  eq.reverbSlider->setFocus();
  // Focusing the reverb slider selects index 1, Flat, not Custom.
  EXPECT_EQ(eq.presetList->currentIndex(), 1) << "the reverb slider belongs to no preset";

  int presetChanges = 0;
  // The counter is connected only now, so the earlier reverb focus is not counted; the switch to
  // Custom on band focus must then come without a currentIndexChanged signal.
  QObject::connect(eq.presetList, &QComboBox::currentIndexChanged, [&] { ++presetChanges; });
  eq.bandSliders[2]->setFocus();
  EXPECT_TRUE(eq.bandSliders[2]->hasFocus());
  EXPECT_EQ(eq.presetList->currentText(), QStringLiteral("Custom"));
  EXPECT_EQ(presetChanges, 0) << "showing Custom fires no preset change";
  // Focus alone moves no slider: all six band positions stay at 15, the Flat position.
  EXPECT_EQ(eq.bandPositions(), (qv::playback::BandPositions{15, 15, 15, 15, 15, 15}));

  // Choosing "Custom" from the list moves nothing.
  eq.presetList->activated(0);
  // Emitting activated for index 0 stands for the user choosing Custom, and the bands keep Flat's
  // 15.
  EXPECT_EQ(eq.bandPositions(), (qv::playback::BandPositions{15, 15, 15, 15, 15, 15}));
}

// A local station played from the list, to nowhere.
// The level labels change up to twenty times a second while a station plays: a change repaints
// the label alone and never asks the panel to lay out the wrapped title and the other labels.
TEST_F(SoundControls, ALevelChangeNeverLaysOutTheInformationPanel) {
  // Event filter that counts layout requests on the info panel and paint events on the window and
  // the left level label. It returns false, so each event still reaches its target.
  struct Counts : QObject {
    int layoutRequests = 0;
    int windowPaints = 0;
    int levelPaints = 0;
    QObject* panel = nullptr;
    QObject* window = nullptr;
    QObject* level = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
      layoutRequests += watched == panel && event->type() == QEvent::LayoutRequest ? 1 : 0;
      if (event->type() == QEvent::Paint) {
        windowPaints += watched == window ? 1 : 0;
        levelPaints += watched == level ? 1 : 0;
      }
      return false;
    }
  } counts;
  // Flushes layout and paints left over from showing the window so they are not counted.
  QCoreApplication::processEvents();
  counts.panel = mainWindowPart<QWidget>("LargeInfoPanel");
  counts.window = MainForm;
  counts.level = mainWindowPart<QLabel>("leftLevel");
  for (QObject* watched : std::initializer_list<QObject*>{mainWindowPart<QWidget>("LargeInfoPanel"), MainForm,
                                                          mainWindowPart<QLabel>("leftLevel")}) {
    watched->installEventFilter(&counts);
  }
  const QSize levelSize = mainWindowPart<QLabel>("leftLevel")->size();
  // Four bracket strings of different lengths, the empty one included. Processing events after
  // each change delivers any queued layout request or paint while the filter is installed. The
  // right label gets the mirrored string, "((" becoming "))".
  for (const char* brackets : {"(", "(((", "", "(("}) {
    mainWindowPart<QLabel>("leftLevel")->setText(QString::fromLatin1(brackets));
    mainWindowPart<QLabel>("rightLevel")
        ->setText(QString::fromLatin1(brackets).replace(QLatin1Char('('), QLatin1Char(')')));
    QCoreApplication::processEvents();
  }
  // The filters come off before the checks, so later events do not touch the counts.
  for (QObject* watched : std::initializer_list<QObject*>{mainWindowPart<QWidget>("LargeInfoPanel"), MainForm,
                                                          mainWindowPart<QLabel>("leftLevel")}) {
    watched->removeEventFilter(&counts);
  }
  EXPECT_EQ(counts.layoutRequests, 0);
  EXPECT_GE(counts.levelPaints, 1) << "the label shows its new brackets";
  EXPECT_EQ(counts.windowPaints, 0) << "the window beneath the opaque label is not painted again";
  // An unchanged label size means no text change needed a new layout. The height check keeps a
  // zero-sized label from passing trivially.
  EXPECT_EQ(mainWindowPart<QLabel>("leftLevel")->size(), levelSize);
  EXPECT_GT(levelSize.height(), 0);
}

// Adds a local stream server and one station, Tone, pointing at it. SetUp plays the station and
// fails the test if it is not heard.
class SoundOnAStream : public SoundControls {
 protected:
  void SetUp() override {
    SoundControls::SetUp();
    // The server's error text is printed when it could not start.
    ASSERT_TRUE(server.ok()) << server.error();
    MainForm->Stations.replaceAll(
        {{QStringLiteral("Tone"), QString::fromStdString(server.url("/icy/sine1k.mp3")), {}, {}}});
    ASSERT_TRUE(playAndWait());
  }
  void TearDown() override { SoundControls::TearDown(); }

  // Plays the first station and waits until its stream is heard.
  bool playAndWait() {
    qv::playback::PlaybackController& controller = MainForm->playbackController();
    // The previous handle is kept so the wait ends only on a new stream. Playing the same station
    // again therefore succeeds only once a different handle is playing.
    const engine::Handle before = controller.stream();
    MainForm->Stations.CurrentStation = 0;
    MainForm->Play();
    // Waits up to 10 seconds.
    const bool playing =
        QTest::qWaitFor([&] { return controller.stream() != before && controller.streamPlaying(); }, 10000);
    // Stored even on a timeout, so stream may then hold the old handle.
    stream = controller.stream();
    return playing;
  }
  // Each new stream gets new effect handles, so these helpers read the controller's current ones
  // on every call.
  static std::array<engine::Handle, 6> bandEffects() { return MainForm->playbackController().bandEffects(); }
  static engine::Handle reverbEffect() { return MainForm->playbackController().reverbEffect(); }

  StreamServer server;
  // Zero until SetUp's first play stores the handle.
  engine::Handle stream = 0;
};

TEST_F(SoundOnAStream, EverySourceReachesTheStreamAndMuteLastsUntilTheVolumeIsSetAgain) {
  mainWindowPart<QListWidget>("TagsListBox")->setFocus();  // not a plain list box: the window's keys act
  MainForm->playbackController().setVolume(40);
  // Volume 40 reaches the stream as 0.4.
  EXPECT_FLOAT_EQ(streamVolume(stream), 0.4F);
  mouse(mainWindowPart<qv::ui::ImageButton>("VolEmptyImage"), QEvent::MouseButtonPress, 70, Qt::LeftButton);
  mouse(mainWindowPart<qv::ui::ImageButton>("VolEmptyImage"), QEvent::MouseButtonRelease, 70, Qt::LeftButton);
  // A left press and release at x 70 sets the stream to 0.7.
  EXPECT_FLOAT_EQ(streamVolume(stream), 0.7F);
  // The Down key lowers the volume by the key step. The stream is compared with the library's
  // mapping of the resulting volume, not with a fixed number.
  QTest::keyClick(MainForm->windowHandle(), Qt::Key_Down);
  EXPECT_FLOAT_EQ(streamVolume(stream), qv::playback::streamVolume(MainForm->playbackController().volume()));
  EXPECT_LT(MainForm->playbackController().volume(), 70);
  MainForm->playbackController().setVolume(50);

  // Mute sets the stream to 0 and leaves the controller's volume at 50.
  MainForm->MuteImageClick();
  EXPECT_EQ(streamVolume(stream), 0.0F);
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("MuteImage")->image(), QStringLiteral("PngSD_1"));
  EXPECT_EQ(MainForm->playbackController().volume(), 50) << "mute leaves the volume where it is";
  EXPECT_TRUE(MainForm->playbackController().streamMuted());
  // The M key toggles mute back off, and the stream returns to 0.5.
  QTest::keyClick(MainForm->windowHandle(), Qt::Key_M);
  EXPECT_FLOAT_EQ(streamVolume(stream), 0.5F);
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("MuteImage")->image(), QStringLiteral("PngSound_1"));

  // The wheel unmutes; the image keeps its muted look until the pointer comes by.
  MainForm->MuteImageClick();
  // After muting again, one notch up with step 10 raises 50 to 60. The stream unmutes at 0.6 while
  // the image still shows the muted PngSD_1.
  SettingsForm->MouseStepSpin->setValue(10);
  SettingsForm->InvertMouseCheckBox->setChecked(false);
  wheel(mainWindowPart<QWidget>("LargeInfoPanel"), 120);
  EXPECT_FLOAT_EQ(streamVolume(stream), 0.6F);
  EXPECT_EQ(mainWindowPart<qv::ui::ImageButton>("MuteImage")->image(), QStringLiteral("PngSD_1"));

  // Mute acts only while the stream plays.
  ASSERT_TRUE(engine::channelPause(stream));
  // With the stream paused, the mute click leaves the stream volume at 0.6.
  MainForm->MuteImageClick();
  EXPECT_FLOAT_EQ(streamVolume(stream), 0.6F);
}

TEST_F(SoundOnAStream, TheLevelBracketsFollowThePlayingStreamAndClearWhenItStops) {
  // The tone is at half of full scale: two brackets on each side.
  EXPECT_TRUE(QTest::qWaitFor([] { return mainWindowPart<QLabel>("leftLevel")->text() == QStringLiteral("(("); }, 5000))
      << mainWindowPart<QLabel>("leftLevel")->text().toStdString();
  // The right label mirrors the left one.
  EXPECT_EQ(mainWindowPart<QLabel>("rightLevel")->text(), QStringLiteral("))"));
  // The stream is stopped through the engine directly, not through the window. Both labels must
  // then clear within two seconds.
  ASSERT_TRUE(engine::channelStop(stream));
  EXPECT_TRUE(QTest::qWaitFor([] { return mainWindowPart<QLabel>("leftLevel")->text().isEmpty(); }, 2000));
  EXPECT_TRUE(mainWindowPart<QLabel>("rightLevel")->text().isEmpty());
}

// Reads each of the six band effects in order. It checks that the centre frequency matches the
// playback table and that the bandwidth is 18 semitones, and returns the gains. EXPECT instead of
// ASSERT lets every band be reported in one run.
std::array<float, 6> bandGains(const std::array<engine::Handle, 6>& bands) {
  // Zero-initialised, so the array has a defined value for each band.
  std::array<float, 6> gains{};
  for (std::size_t band = 0; band < bands.size(); ++band) {
    qv::dsp::ParametricEqParameters parameters;
    EXPECT_TRUE(engine::fxGetParameters(bands[band], &parameters)) << "band " << band + 1;
    EXPECT_FLOAT_EQ(parameters.centerHz, qv::playback::kEqBandCentresHz[band]);
    EXPECT_FLOAT_EQ(parameters.bandwidthSemitones, 18.0F);
    gains[band] = parameters.gainDb;
  }
  return gains;
}

// Reads the reverb effect's parameters; a failed read is reported but still returns the local
// parameters.
qv::dsp::ReverbParameters reverbOf(engine::Handle reverb) {
  qv::dsp::ReverbParameters parameters;
  EXPECT_TRUE(engine::fxGetParameters(reverb, &parameters));
  return parameters;
}

TEST_F(SoundOnAStream, EachNewStreamHasTheSlidersAsTheyStand) {
  qv::ui::EqPanel& eq = *mainWindowPart<qv::ui::EqPanel>("Equalizer");
  // A fresh stream starts with all gains at 0 and the reverb mix at -96 dB, time 1200 ms and ratio
  // 0.1.
  EXPECT_EQ(bandGains(bandEffects()), (std::array<float, 6>{0, 0, 0, 0, 0, 0}));
  qv::dsp::ReverbParameters reverb = reverbOf(reverbEffect());
  EXPECT_FLOAT_EQ(reverb.reverbMixDb, -96.0F);
  EXPECT_FLOAT_EQ(reverb.reverbTimeMs, 1200.0F);
  EXPECT_FLOAT_EQ(reverb.highFreqRtRatio, 0.1F);

  // A slider applies at once to its own effect only.
  eq.bandSliders[0]->setValue(10);
  eq.bandSliders[5]->setValue(30);
  eq.reverbSlider->setValue(10);
  // Gain in dB is 15 minus the slider position: 10 gives +5 and 30 gives -15. Reverb slider 10
  // gives a -12 dB mix, and the time stays 1200.
  EXPECT_EQ(bandGains(bandEffects()), (std::array<float, 6>{5, 0, 0, 0, 0, -15}));
  reverb = reverbOf(reverbEffect());
  EXPECT_FLOAT_EQ(reverb.reverbMixDb, -12.0F);
  EXPECT_FLOAT_EQ(reverb.reverbTimeMs, 1200.0F);

  // Kept to show that playing again builds new effects.
  const std::array<engine::Handle, 6> firstBands = bandEffects();
  ASSERT_TRUE(playAndWait());
  // New handles with the same gains mean the sliders' values are applied when a stream is created.
  EXPECT_NE(bandEffects(), firstBands);
  EXPECT_EQ(bandGains(bandEffects()), (std::array<float, 6>{5, 0, 0, 0, 0, -15}));
  EXPECT_FLOAT_EQ(reverbOf(reverbEffect()).reverbMixDb, -12.0F);

  // A failed open: no effects, and the sliders still move without complaint.
  MainForm->Stations.replaceAll({{QStringLiteral("Nowhere"), QStringLiteral("http://127.0.0.1:1/"), {}, {}}});
  // The station points at port 1 on the loopback address, where the open is expected to fail.
  MainForm->Stations.CurrentStation = 0;
  MainForm->Play();
  // The failure shows as a station label that starts with the can't-play text, within 10 seconds.
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return mainWindowPart<qv::ui::LinkLabel>("StationLabel")->text().startsWith(qv::l_cantplay); }, 10000));
  // After a failed open, all six band handles and the reverb handle are 0.
  EXPECT_EQ(bandEffects(), (std::array<engine::Handle, 6>{}));
  EXPECT_EQ(reverbEffect(), 0U);
  eq.bandSliders[2]->setValue(0);
  eq.reverbSlider->setValue(0);
  // No error box was raised by the slider moves without effects.
  EXPECT_TRUE(run.errors.isEmpty());
}

TEST_F(SoundOnAStream, APresetWritesOnlyTheBandsWhoseSliderMoves) {
  qv::ui::EqPanel& eq = *mainWindowPart<qv::ui::EqPanel>("Equalizer");
  // A mark on band 4's effect shows whether choosing a preset wrote that band.
  ASSERT_TRUE(engine::fxSetParameters(bandEffects()[3], qv::dsp::ParametricEqParameters{3500.0F, 18.0F, 7.0F}));
  struct Step {
    int preset;
    qv::playback::BandPositions positions;
    std::array<float, 6> gains;
  };
  // Bass and Flat both keep band 4 at 15, so its gain stays 7 through both. Techno moves band 4 to
  // 10, which writes gain 5 over the mark, and the Custom row that follows changes nothing.
  const Step steps[] = {
      {6, {10, 5, 10, 15, 20, 20}, {5, 10, 5, 7, -5, -5}},  // "Bass": band 4 stays at 15
      {1, {15, 15, 15, 15, 15, 15}, {0, 0, 0, 7, 0, 0}},    // "Flat"
      {1, {15, 15, 15, 15, 15, 15}, {0, 0, 0, 7, 0, 0}},    // "Flat" again moves nothing
      {18, {10, 10, 20, 10, 10, 5}, {5, 5, -5, 5, 5, 10}},  // "Techno" moves band 4 too
      {0, {10, 10, 20, 10, 10, 5}, {5, 5, -5, 5, 5, 10}},   // "Custom" moves nothing
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(eq.presetList->itemText(step.preset).toStdString());
    // Setting the index alone is not a user choice; the explicit activated emission is what
    // applies the preset.
    eq.presetList->setCurrentIndex(step.preset);
    emit eq.presetList->activated(step.preset);
    EXPECT_EQ(eq.bandPositions(), step.positions);
    EXPECT_EQ(bandGains(bandEffects()), step.gains);
  }
}

}  // namespace
