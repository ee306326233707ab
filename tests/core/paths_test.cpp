/*
 * Checks where the path helpers put the data, cover, temp, settings and language files inside a
 * TestProfile, which the expectations show roots the XDG folders and a home folder beneath
 * profile.root(). Language files are looked for beside the program first and then in the profile's
 * folders.
 */
#include "files/paths.h"
#include "test_profile.h"

#include <QDir>

#include <gtest/gtest.h>

namespace paths = qv::paths;

namespace {

TEST(Paths, FoldersFollowTheXdgVariables) {
  TestProfile profile;
  EXPECT_EQ(paths::DataFolder(), profile.root() + QStringLiteral("/data/Quorventale"));
  EXPECT_EQ(paths::CoversFolder(), profile.root() + QStringLiteral("/data/Quorventale/Covers"));
  EXPECT_EQ(paths::TempFolder(), profile.root() + QStringLiteral("/data/Quorventale/temp"));
  EXPECT_EQ(paths::settingsFile(), profile.root() + QStringLiteral("/config/Pelworn/Quorventale.reg"));

  // Unset, empty or relative: the home folder's defaults.
  for (const char* value : {"", "relative/data"}) {
    // Both variables are set for the rest of this test, and each value must give the home-folder
    // default, as when they are unset.
    qputenv("XDG_DATA_HOME", value);
    qputenv("XDG_CONFIG_HOME", value);
    EXPECT_EQ(paths::DataFolder(), profile.root() + QStringLiteral("/home/.local/share/Quorventale"));
    EXPECT_EQ(paths::settingsFile(), profile.root() + QStringLiteral("/home/.config/Pelworn/Quorventale.reg"));
  }
}

TEST(Paths, LanguagesAreLookedUpBesideTheProgramThenInTheDataFolders) {
  TestProfile profile;
  const QString besideProgram = paths::ProgramFolder() + QStringLiteral("/Languages");
  // Needed by the next check: a Languages folder beside the test binary would be found first, and
  // the profile's folder would never be reached.
  ASSERT_FALSE(QDir(besideProgram).exists()) << "the test build must not carry a Languages folder";
  EXPECT_EQ(paths::LanguagesFolder(), besideProgram) << "none exists: the folder beside the program is named";

  profile.addLanguageFiles({QStringLiteral("German.txt")});
  // Compared as QDir so that the two paths may be spelled differently, for example with a trailing
  // slash, and still match.
  EXPECT_EQ(QDir(paths::LanguagesFolder()), QDir(profile.languagesFolder()));
  EXPECT_EQ(QDir(QFileInfo(paths::languageFile(QStringLiteral("German"))).absolutePath()),
            QDir(profile.languagesFolder()));
  EXPECT_TRUE(paths::languageFile(QStringLiteral("German")).endsWith(QLatin1String("/German.txt")));
}

}  // namespace
