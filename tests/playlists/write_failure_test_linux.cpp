// A write that fails half way (a full disk, here a file size limit) must leave every file the
// program writes as it was, and say which file and why.
#include "child_process.h"
#include "stations/default_playlist.h"
#include "file_size_limit.h"
#include "files.h"
#include "history_csv.h"
#include "logo_cache.h"
#include "playlist_export.h"
#include "recent_playlists.h"
#include "settings/reg_file_backend.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using qv::stations::StationEntry;

// Far below what each writer below writes, far above nothing.
constexpr rlim_t kLimitBytes = 1024;

// 100 entries make every writer that takes them write far past kLimitBytes.
std::vector<StationEntry> manyStations() {
  std::vector<StationEntry> stations;
  for (int i = 0; i < 100; ++i) {
    const QString number = QString::number(i);
    stations.push_back({QStringLiteral("Station ") + number, QStringLiteral("http://127.0.0.1/") + number,
                        QStringLiteral("jazz"), QString()});
  }
  return stations;
}

struct WriterCase {
  // Used as the SCOPED_TRACE label, so a failure names its case.
  const char* kind;
  const char* fileName;
  //! Null: no file before.
  QByteArray before;
  //! Writes the file at the path; returns the error.
  std::function<QString(const QString&)> write;
};

const QByteArray kSettings =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Pelworn\\Quorventale]\r\n"
    "\"Volume\"=dword:00000028\r\n\r\n";

// The 2000-character value pushes the file past the limit. The error is read from the key only
// after close, when the write has finished.
QString writeSettings(const QString& path) {
  qv::settings::RegFileBackend backend(path);
  const auto key = backend.openKey();
  if (!key) {
    return QStringLiteral("the key did not open");
  }
  key->setString(QStringLiteral("LastPlaylist"), QString(2000, u'x'));
  key->close();
  return key->writeError();
}

QString writeRecentList(const QString& path) {
  qv::playlists::RecentPlaylists recent;
  // Each slot gets a path of over 200 characters, so the file exceeds the limit whatever kSlots
  // is.
  for (int i = 0; i < qv::playlists::RecentPlaylists::kSlots; ++i) {
    recent.AddRecentFile(QStringLiteral("/lists/") + QString(200, QChar(u'a' + i)) + QStringLiteral(".m3u"));
  }
  return recent.save(path);
}

QString writeHistory(const QString& path) {
  QList<qv::history::HistoryEntry> entries;
  // Fixed timestamps, one second apart, keep each run's rows the same.
  for (int i = 0; i < 100; ++i) {
    entries.append({0, QDateTime::fromSecsSinceEpoch(1'700'000'000 + i), QStringLiteral("Station"),
                    QStringLiteral("http://127.0.0.1/s"), QStringLiteral("Title ") + QString::number(i)});
  }
  return qv::history::exportHistoryCsv(path, entries);
}

TEST(WriteFailure, EveryFileKindKeepsItsOldContentAndNamesThePathAndTheReason) {
  // The same settings writer runs twice: once over a readable file and once over a damaged one.
  // The "none before" case passes a null QByteArray, so no file is made and the folder must stay
  // empty.
  const WriterCase cases[] = {
      {"settings", "Quorventale.reg", kSettings, writeSettings},
      // Unreadable lines: the file is set aside before the write and must come back.
      {"damaged settings", "Quorventale.reg", QByteArray("\xFF\xFE garbage\r\n[nothing\r\n"), writeSettings},
      {"station list", "default_playlist.ini", "[playlist]\r\nName1=Old\r\nLink1=http://old\r\n",
       [](const QString& path) { return qv::saveDefaultPlaylist(path, QString(), manyStations()); }},
      {"recent list", "recent_playlists.ini", "[recent]\r\nPath1=/old.m3u\r\nName1=old\r\n", writeRecentList},
      {"recent list, none before", "recent_playlists.ini", QByteArray(), writeRecentList},
      {"export", "old.pls", "[playlist]\r\nnumberofentries=1\r\nFile1=http://old\r\n",
       [](const QString& path) { return qv::playlists::exportPlaylist(path, manyStations(), false); }},
      {"logo", "logo.png", "\x89PNG old",
       [](const QString& path) { return qv::playlists::storeLogo(path, QByteArray(4096, 'x')); }},
      {"history export", "history.csv", "\"old\"\r\n", writeHistory},
  };
  // A fresh folder for each case, so files left by one case cannot hide another's.
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.fileName));
    // isNull, not isEmpty, separates "no file" from an empty file.
    if (!c.before.isNull()) {
      ASSERT_TRUE(writeFile(path, c.before));
    }
    // The writer runs under the 1024-byte limit, and its error string must come back.
    const std::optional<std::string> error =
        runWithFileSizeLimit(kLimitBytes, [&] { return c.write(path).toStdString(); });
    ASSERT_TRUE(error.has_value());
    const QString said = QString::fromStdString(*error);
    // The message joins the native path to the system's text for EFBIG.
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(path) + QStringLiteral(" cannot be written: File too large")))
        << said.toStdString();
    // The old file byte for byte, and nothing beside it: no temporary file, nothing set aside.
    const QStringList expected = c.before.isNull() ? QStringList() : QStringList{QString::fromLatin1(c.fileName)};
    // AllEntries with Hidden catches hidden temporaries and set-aside copies, not only regular
    // files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
    EXPECT_EQ(readFile(path).toStdString(), c.before.toStdString());
  }
}

TEST(WriteFailure, ConvertCutShortEndsWithStatusOneAndKeepsTheOldFile) {
  QTemporaryDir dir;
  QByteArray big = "#EXTM3U\n";
  // 2000 entries give a .pls output well beyond the 16 KiB limit.
  for (int i = 0; i < 2000; ++i) {
    big += "#EXTINF:-1,Station " + QByteArray::number(i) + "\nhttp://127.0.0.1/" + QByteArray::number(i) + "\n";
  }
  const QString in = dir.filePath(QStringLiteral("big.m3u"));
  const QString out = dir.filePath(QStringLiteral("old.pls"));
  const QByteArray before = "[playlist]\r\nnumberofentries=1\r\nFile1=http://old\r\n";
  ASSERT_TRUE(writeFile(in, big));
  ASSERT_TRUE(writeFile(out, before));

  ChildProcess cli;
  {
    // Only the child keeps the limit: it is lifted here as soon as the child has started.
    const FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.active());
    ASSERT_TRUE(cli.start(QV_CLI, {"convert", in.toStdString(), out.toStdString()}, true));
  }
  // The child has 30 seconds to finish.
  ASSERT_TRUE(cli.waitForFinished(30000));
  EXPECT_TRUE(cli.exitedNormally());
  // A normal exit with status 1 reports the failed write, as opposed to a crash from the limit's
  // signal.
  EXPECT_EQ(cli.exitCode(), 1);
  const std::string said = cli.readAllStderr();
  EXPECT_NE(said.find(out.toStdString() + " cannot be written: File too large"), std::string::npos) << said;
  EXPECT_EQ(readFile(out), before);
  // Only the input and the untouched output remain: no temporary file is left beside them.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), strings({"big.m3u", "old.pls"}));
}

}  // namespace
