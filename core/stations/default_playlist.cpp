/*
 * Loads and saves the program's own station list in the playlist section of an INI file. Both
 * paths read the file through readIniFile, which turns a directory, an unopenable or oversized
 * file, or a parse error into one error text. Loading keeps an unreadable file aside and starts
 * with an empty list. Saving keeps every other section of a readable file, replaces only the
 * playlist section and writes atomically, putting an aside file back if that write fails.
 */
#include "default_playlist.h"

#include "files/atomic_file.h"
#include "ini/ini_file.h"
#include "files/paths.h"
#include "stations/ini_playlist.h"
#include "files/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {
namespace {

struct ReadFile {
  ini::IniFile file;
  //! Empty when the file was read.
  QString error;
};

// Parses the whole file into an IniFile; on any failure the file member stays empty and error says
// why.
ReadFile readIniFile(const QString& filePath) {
  ReadFile result;
  QFile file(filePath);
  if (QFileInfo(filePath).isDir() || !file.open(QIODevice::ReadOnly)) {
    // When Qt gives no reason, a generic one fills the message.
    result.error = file.errorString().isEmpty() ? QStringLiteral("it cannot be opened") : file.errorString();
    return result;
  }
  // The size is checked before reading, so an oversized file is never loaded into memory; the
  // limit of 256 shifted left by 20 shows in the message as 256 MiB.
  if (file.size() > kMaxPlaylistFileBytes) {
    result.error = QStringLiteral("it is larger than %1 MiB").arg(kMaxPlaylistFileBytes >> 20);
    return result;
  }
  ini::IniFile::Parsed parsed = ini::IniFile::parse(file.readAll());
  if (!parsed.ok()) {
    result.error = parsed.error;
    return result;
  }
  result.file = std::move(parsed.file);
  return result;
}

}  // namespace

QString defaultPlaylistFile() {
  return paths::DataFolder() + QStringLiteral("/default_playlist.ini");
}

DefaultPlaylistLoad loadDefaultPlaylist(const QString& filePath) {
  DefaultPlaylistLoad load;
  // A missing file is not an error: the status stays Missing and the list stays empty.
  if (!QFileInfo::exists(filePath)) {
    return load;
  }
  ReadFile read = readIniFile(filePath);
  if (!read.error.isEmpty()) {
    load.status = DefaultPlaylistLoad::Status::Unreadable;
    // An empty keptAsideAs means the rename failed, and the message then says the file is left as
    // it is.
    load.keptAsideAs = keepUnreadableFileAside(filePath);
    const QString name = QDir::toNativeSeparators(filePath);
    load.error = load.keptAsideAs.isEmpty()
                     ? QStringLiteral(
                           "The station list %1 cannot be read (%2). The list starts empty, and the file "
                           "is left as it is.")
                           .arg(name, read.error)
                     : QStringLiteral(
                           "The station list %1 cannot be read (%2). It was kept as %3, and the list "
                           "starts empty.")
                           .arg(name, read.error, QDir::toNativeSeparators(load.keptAsideAs));
    return load;
  }
  load.status = DefaultPlaylistLoad::Status::Loaded;
  // A file without the playlist section still counts as Loaded, with no path and no stations.
  if (const ini::IniSection* section = read.file.section(stations::kPlaylistSection)) {
    load.PlaylistPath = section->value(u"Path").value_or(QString());
    load.stations = stations::readEntries(*section, stations::EntryStopRule::NoNameOrLinkKey);
  }
  return load;
}

QString saveDefaultPlaylist(const QString& filePath, const QString& PlaylistPath,
                            const std::vector<stations::StationEntry>& stations) {
  ini::IniFile contents;
  QString aside;
  // contents starts empty, so a missing file is written with only the playlist section.
  if (QFileInfo::exists(filePath)) {
    ReadFile read = readIniFile(filePath);
    if (read.error.isEmpty()) {
      contents = std::move(read.file);
    } else if (aside = keepUnreadableFileAside(filePath); aside.isEmpty()) {
      return QStringLiteral("%1 cannot be read (%2) nor renamed aside, so it is not overwritten")
          .arg(QDir::toNativeSeparators(filePath), read.error);
    }
  }
  // Removing and then appending moves the playlist section to the end, after every kept section.
  contents.removeSection(stations::kPlaylistSection);
  ini::IniSection& section = contents.appendSection(stations::kPlaylistSection.toString());
  stations::writeEntries(section, PlaylistPath, stations);
  stations::writeStationUuids(section, stations);

  const QString error = writeFileAtomically(filePath, contents.serialize());
  // Only a failed write puts the unreadable file back under its own name.
  if (!error.isEmpty() && !aside.isEmpty()) {
    restoreFileKeptAside(aside, filePath);
  }
  return error;
}

}  // namespace qv
