/*
 * Builds the program's folder paths from the program file's location, the platform's per-user
 * bases and Qt's standard locations. Every function computes its path on each call. The data,
 * covers and temp folders all hang under DataFolder, so they move with userDataHome().
 */
#include "paths.h"

#include "user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv::paths {

QString ProgramFolder() {
  return QCoreApplication::applicationDirPath();
}

QString LanguagesFolder() {
  const QString besideProgram = ProgramFolder() + QStringLiteral("/Languages");
  // The candidates are checked in order, for example with the program in /usr/bin the second is
  // /usr/share/quorventale/Languages, because cleanPath resolves the "..".
  const QString candidates[] = {
      besideProgram,
      QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/quorventale/Languages")),
  };
  for (const QString& folder : candidates) {
    if (QFileInfo(folder).isDir()) {
      return folder;
    }
  }
  const QString installed = QStandardPaths::locate(
      QStandardPaths::GenericDataLocation, QStringLiteral("quorventale/Languages"), QStandardPaths::LocateDirectory);
  // When nothing exists, the folder beside the program is returned even though it is missing.
  return installed.isEmpty() ? besideProgram : installed;
}

QString languageFile(const QString& name) {
  // For example, `name` "en" gives `<LanguagesFolder>/en.txt`.
  return LanguagesFolder() + QLatin1Char('/') + name + QStringLiteral(".txt");
}

QString DataFolder() {
  return userDataHome() + QStringLiteral("/Quorventale");
}

QString CoversFolder() {
  return DataFolder() + QStringLiteral("/Covers");
}

QString TempFolder() {
  return DataFolder() + QStringLiteral("/temp");
}

QString CacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quorventale");
}

QString settingsFile() {
  return userConfigHome() + QStringLiteral("/Pelworn/Quorventale.reg");
}

}  // namespace qv::paths
