// Each stored settings file and what the windows show after start-up: fallbacks, wrong types and
// group fallbacks.
#include "playback_controller.h"
#include "program_run.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One table row: the name becomes the test's suffix and its printed form, the stored lines are
// written to the settings file before start-up, and the check runs while the windows still exist,
// with the whole run so it can read the backend log, the trace and the errors.
struct ReadCase {
  const char* name;
  QStringList stored;
  std::function<void(ProgramRun&)> check;
};

// Keeps order and converts each literal from UTF-8; an empty list gives an empty list, so a case
// can store no values at all.
QStringList lines(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* item : items) {
    out.append(QString::fromUtf8(item));
  }
  return out;
}

// The seven values of the settings window's second group, all stored, with some replaced: without
// all seven the whole group falls back.
QStringList settingsGroup(std::initializer_list<const char*> replaced) {
  // All seven values start stored; the checks read them back as, for example, mouse step 20,
  // keyboard step 7 and rate 96000.
  QStringList group =
      lines({R"("MouseStep"=dword:00000014)", R"("KeyboardStep"=dword:00000007)", R"("InvertMouse"=dword:00000001)",
             R"("LoopStations"=dword:00000001)", R"("HideToTray"=dword:00000001)", R"("GetMediaKey"=dword:00000001)",
             R"("Discreditation"=dword:00017700)"});
  // A replacement matches by the text before its first '=': "MouseStep"=dword:00000063 gives the
  // name "MouseStep" with its quotes, which only the stored line starting with that name and '='
  // matches. A name that is not among the seven matches nothing and is dropped, not appended.
  for (const QString& line : lines(replaced)) {
    const QString name = line.section(QLatin1Char('='), 0, 0);
    for (QString& stored : group) {
      if (stored.startsWith(name + QLatin1Char('='))) {
        stored = line;
      }
    }
  }
  return group;
}

// The expected bounds when any stored bound is missing: the top-left corner at half the primary
// screen's size, rounded by lrint, with a fixed 418 by 314 size. A 1920 by 1080 screen gives
// QRect(960, 540, 418, 314).
QRect centreFallback() {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  return {static_cast<int>(std::lrint(screen.width() / 2.0)), static_cast<int>(std::lrint(screen.height() / 2.0)), 418,
          314};
}

// Each value stored with the wrong type, a string where a dword is read or the reverse, is
// expected to give the same result as a missing value.
const ReadCase kCases[] = {
    {"VolumeStored", lines({R"("Volume"=dword:00000028)"}),
     [](ProgramRun&) { EXPECT_EQ(MainForm->playbackController().volume(), 40); }},
    {"VolumeAsStringGives100", lines({R"("Volume"="40")"}),
     [](ProgramRun&) { EXPECT_EQ(MainForm->playbackController().volume(), 100); }},
    {"BoundsStored",
     lines({R"("WindowLeft"=dword:0000000a)", R"("WindowTop"=dword:00000014)", R"("WindowWidth"=dword:000001f4)",
            R"("WindowHeight"=dword:00000190)"}),
     [](ProgramRun&) { EXPECT_EQ(MainForm->geometry(), QRect(10, 20, 500, 400)); }},
    {"OneBoundMissingCentresTheWindow",
     lines({R"("WindowLeft"=dword:0000000a)", R"("WindowTop"=dword:00000014)", R"("WindowWidth"=dword:000001f4)"}),
     [](ProgramRun&) { EXPECT_EQ(MainForm->geometry(), centreFallback()); }},
    {"LanguageStored", lines({R"("Language"="German")"}),
     [](ProgramRun&) {
       // The language file path is built from the stored name plus ".txt", and the list selects
       // that name.
       EXPECT_TRUE(MainForm->languageFile().endsWith(QLatin1String("/German.txt")));
       EXPECT_EQ(SettingsForm->LangBox->currentText(), QStringLiteral("German"));
     }},
    {"LanguageAsNumberGivesEnglishAndTheFirstEntry", lines({R"("Language"=dword:00000001)"}),
     [](ProgramRun&) {
       // A number where a name is read gives English for the file and the first list entry, index
       // 0.
       EXPECT_TRUE(MainForm->languageFile().endsWith(QLatin1String("/English.txt")));
       EXPECT_EQ(SettingsForm->LangBox->currentIndex(), 0);
     }},
    {"LanguageAbsentGivesTheEmptyNameAndShowsEnglish",
     {},
     [](ProgramRun&) {
       // With no stored name the path is built from the empty name, yet the list still shows
       // English.
       EXPECT_TRUE(MainForm->languageFile().endsWith(QLatin1String("/Languages/.txt")));
       EXPECT_EQ(SettingsForm->LangBox->currentText(), QStringLiteral("English"));
     }},
    {"AlwaysOnTop", lines({R"("AlwaysOnTop"=dword:00000001)"}),
     [](ProgramRun&) { EXPECT_TRUE(MainForm->windowFlags().testFlag(Qt::WindowStaysOnTopHint)); }},
    {"PanelGroupStored",
     lines({R"("EQPanel"=dword:00000001)", R"("Preview"=dword:00000064)", R"("LeftPanel"=dword:000000c8)",
            R"("TagsPanel"=dword:00000050)"}),
     [](ProgramRun&) {
       // All four panel values stored: the panel is shown and each part takes its stored size.
       EXPECT_FALSE(mainWindowPart<QWidget>("EQPanel")->isHidden());
       EXPECT_EQ(mainWindowPart<QLabel>("LogoImage")->width(), 100);
       EXPECT_EQ(mainWindowPart<QWidget>("PLLeftPanel")->width(), 200);
       EXPECT_EQ(mainWindowPart<QListWidget>("TagsListBox")->height(), 80);
     }},
    {"PreviewMissingHidesTheShownPanel",
     lines({R"("EQPanel"=dword:00000001)", R"("LeftPanel"=dword:000000c8)", R"("TagsPanel"=dword:00000050)"}),
     [](ProgramRun&) {
       // One missing value drops the whole group: the shown panel is hidden and each part keeps
       // its fallback size.
       EXPECT_TRUE(mainWindowPart<QWidget>("EQPanel")->isHidden());
       EXPECT_EQ(mainWindowPart<QLabel>("LogoImage")->width(), 128);
       EXPECT_EQ(mainWindowPart<QWidget>("PLLeftPanel")->width(), 106);
       EXPECT_EQ(mainWindowPart<QListWidget>("TagsListBox")->height(), 38);
     }},
    {"HideToTrayUnreadableIsWrittenFalseAtOnce", lines({R"("HideToTray"="yes")"}),
     [](ProgramRun& run) {
       // start() clears the backend log first, so opening 2 counts from this start; it must hold
       // only the write of HideToTray, and the box shows false.
       EXPECT_EQ(run.backend.opening(2), QStringList{QStringLiteral("write HideToTray")});
       EXPECT_FALSE(SettingsForm->TrayCheckBox->isChecked());
     }},
    {"HideToTrayStored", settingsGroup({}),
     [](ProgramRun& run) {
       // With the whole group readable the same opening writes nothing.
       EXPECT_TRUE(run.backend.opening(2).isEmpty());
       EXPECT_TRUE(SettingsForm->TrayCheckBox->isChecked());
     }},
    {"MediaKeysOffAreNotRegistered", settingsGroup({R"("GetMediaKey"=dword:00000000)"}),
     [](ProgramRun& run) {
       // No trace note may start with the registering text; a failure prints the offending note.
       for (const QString& note : run.trace.notes) {
         EXPECT_FALSE(note.startsWith(QLatin1String("register media keys"))) << note.toStdString();
       }
       EXPECT_FALSE(SettingsForm->HotkeysCheckBox->isChecked());
     }},
    {"LastStationAndUnsaved", lines({R"("LastStation"=dword:00000005)", R"("UnsavedPL"=dword:00000001)"}),
     [](ProgramRun&) {
       EXPECT_EQ(MainForm->Stations.CurrentStation, 5);
       EXPECT_TRUE(MainForm->playlistUnsaved());
     }},
    {"LastStationUnreadableGivesZero", lines({R"("LastStation"="5")"}),
     [](ProgramRun&) { EXPECT_EQ(MainForm->Stations.CurrentStation, 0); }},
    {"PopupWidth", lines({R"("PopupFormWidth"=dword:000000c8)"}),
     [](ProgramRun&) { EXPECT_EQ(PopupForm->width(), 200); }},
    {"PopupWidthUnreadableGives310", lines({R"("PopupFormWidth"="200")"}),
     [](ProgramRun&) { EXPECT_EQ(PopupForm->width(), 310); }},
    {"SettingsWindowPosition", lines({R"("SFTop"=dword:00000020)", R"("SFLeft"=dword:00000030)"}),
     [](ProgramRun&) { EXPECT_EQ(SettingsForm->pos(), QPoint(48, 32)); }},
    {"StepsAreLimitedToTheirFields",
     settingsGroup({R"("MouseStep"=dword:00000063)", R"("KeyboardStep"=dword:00000000)"}),
     [](ProgramRun&) {
       // A stored mouse step above the field's range ends at 50, and a keyboard step of zero ends
       // at 1, the field's limits.
       EXPECT_EQ(SettingsForm->MouseStepSpin->value(), 50);
       EXPECT_EQ(SettingsForm->KeyStepSpin->value(), 1);
     }},
    {"RateNotInTheListSelectsNothing", settingsGroup({R"("Discreditation"=dword:00005622)"}),
     [](ProgramRun&) { EXPECT_EQ(SettingsForm->cbDiscr->currentIndex(), -1); }},
    {"SettingsGroupStored",
     settingsGroup({}) + lines({R"("ShowNotify"=dword:00000001)", R"("PlayOnStart"=dword:00000001)"}),
     [](ProgramRun& run) {
       // Every value of the group plus the two single values arrives, and play on start also shows
       // as its own stage in the trace.
       EXPECT_EQ(SettingsForm->MouseStepSpin->value(), 20);
       EXPECT_EQ(SettingsForm->KeyStepSpin->value(), 7);
       EXPECT_TRUE(SettingsForm->InvertMouseCheckBox->isChecked());
       EXPECT_TRUE(SettingsForm->LoopStationCheckBox->isChecked());
       EXPECT_EQ(SettingsForm->cbDiscr->currentText(), QStringLiteral("96000"));
       EXPECT_TRUE(SettingsForm->WinnotifyCB->isChecked());
       EXPECT_TRUE(SettingsForm->cbPlayOnStart->isChecked());
       EXPECT_TRUE(run.trace.stages.contains(QStringLiteral("settings 2 play on start")));
     }},
    // The group falls back after the tray and media-key boxes were applied: the tray box keeps its
    // value, the media-key box is checked again, and the keys, left off by the main window's read
    // of the same value, are registered.
    {"SettingsGroupFallbackAfterLateFailure",
     settingsGroup({R"("GetMediaKey"=dword:00000000)", R"("Discreditation"="48000")"}),
     [](ProgramRun& run) {
       // The group's fallbacks: steps 10 and 5, both boxes unchecked, the rate Automatic.
       EXPECT_EQ(SettingsForm->MouseStepSpin->value(), 10);
       EXPECT_EQ(SettingsForm->KeyStepSpin->value(), 5);
       EXPECT_FALSE(SettingsForm->InvertMouseCheckBox->isChecked());
       EXPECT_FALSE(SettingsForm->LoopStationCheckBox->isChecked());
       EXPECT_TRUE(SettingsForm->TrayCheckBox->isChecked());
       EXPECT_TRUE(SettingsForm->HotkeysCheckBox->isChecked());
       EXPECT_EQ(SettingsForm->cbDiscr->currentText(), QStringLiteral("Automatic"));
       // The filter keeps matching notes in their order, so the last one is the latest register or
       // unregister; it must be a register.
       const QStringList keys = run.trace.notes.filter(QStringLiteral("media keys"));
       ASSERT_FALSE(keys.isEmpty());
       EXPECT_TRUE(keys.last().startsWith(QLatin1String("register"))) << keys.join(QLatin1Char(';')).toStdString();
     }},
    {"ShowNotifyFalseLeavesTheBoxUnchecked", lines({R"("ShowNotify"=dword:00000000)"}),
     [](ProgramRun&) { EXPECT_FALSE(SettingsForm->WinnotifyCB->isChecked()); }},
};

// Found by gtest in the same namespace, so a failing case prints its name rather than the raw
// bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

// The language files go in before start-up so the list has French and German to select; a failed
// start stops the case before the check touches windows that do not exist; errors are checked
// after finish so messages raised while closing count too.
TEST_P(SettingsRead, WindowsShowTheStoredValueOrTheFallback) {
  ProgramRun run;
  run.profile.addLanguageFiles({QStringLiteral("French.txt"), QStringLiteral("German.txt")});
  run.profile.writeSettings(GetParam().stored);
  ASSERT_TRUE(run.start());
  GetParam().check(run);
  run.finish();
  EXPECT_TRUE(run.errors.isEmpty());
}

// Each case name becomes the test name, so names must be unique and made only of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Table, SettingsRead, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

}  // namespace
