/*
 * Keeps the history of heard titles in an SQLite file through Qt's SQL module, each object under
 * its own named connection. open checks the file with quick_check, switches it to WAL and creates
 * the schema. A file that fails for a reason other than a lock is moved aside, and startAfresh
 * puts a new one in its place. The other methods look the connection up by name, so they need an
 * open or openForReading first. An FTS5 table, kept in step by triggers, serves text search newest
 * first.
 */
#include "history_database.h"

#include "files/unreadable_file.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qv::history {

Q_LOGGING_CATEGORY(lcHistory, "qv.history")

namespace {

// Gives each object its own connection name, such as qv-history-0, then qv-history-1. Qt keeps
// connections in one registry for the whole process, keyed by name, so two objects with one name
// would close each other's.
QAtomicInteger<quint64> g_connections = 0;

// The ids grow with every insert, so "newest first" is the id order, which the full-text index
// can walk backwards and stop early; heard_at is only shown and used to expire old titles.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS heard (id INTEGER PRIMARY KEY AUTOINCREMENT, heard_at INTEGER NOT NULL, "
    "station_name TEXT NOT NULL, station_link TEXT NOT NULL, title TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS heard_by_time ON heard (heard_at)",
    // Prefix indexes make the first letters typed as quick as whole words.
    "CREATE VIRTUAL TABLE IF NOT EXISTS heard_text USING fts5 (title, station_name, content='heard', "
    "content_rowid='id', tokenize='unicode61 remove_diacritics 2', prefix='1 2 3')",
    "CREATE TRIGGER IF NOT EXISTS heard_added AFTER INSERT ON heard BEGIN "
    "INSERT INTO heard_text (rowid, title, station_name) VALUES (new.id, new.title, new.station_name); END",
    "CREATE TRIGGER IF NOT EXISTS heard_removed AFTER DELETE ON heard BEGIN "
    "INSERT INTO heard_text (heard_text, rowid, title, station_name) "
    "VALUES ('delete', old.id, old.title, old.station_name); END",
};

// open uses this to tell a file that another connection holds from a damaged one.
bool isBusy(const QSqlError& error) {
  const QString code = error.nativeErrorCode();
  return code == QLatin1String("5") || code == QLatin1String("6");  // SQLITE_BUSY, SQLITE_LOCKED
}

QString sqlError(const QSqlQuery& query) {
  return query.lastError().text();
}

// Runs a statement whose rows are not needed. The error out-parameter is optional.
bool exec(QSqlDatabase& db, const QString& statement, QSqlError* error = nullptr) {
  QSqlQuery query(db);
  if (query.exec(statement)) {
    return true;
  }
  if (error) {
    *error = query.lastError();
  }
  return false;
}

// The column order must match the SELECT lists in search. heard_at is stored as milliseconds since
// the epoch in UTC.
HistoryEntry entryOf(const QSqlQuery& query) {
  HistoryEntry entry;
  entry.id = query.value(0).toLongLong();
  entry.heardAt = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC);
  entry.stationName = query.value(2).toString();
  entry.stationLink = query.value(3).toString();
  entry.title = query.value(4).toString();
  return entry;
}

}  // namespace

// Turns free text into FTS5 prefix terms joined by spaces, which FTS5 reads as AND. "Daft
// punk-one" gives "Daft"* "punk"* "one"*. Any run of characters that are not letters, numbers or
// marks splits words and is dropped, so quotes and FTS operators never reach the query. Text with
// no words gives an empty string, which search treats as no filter.
QString fullTextQuery(const QString& text) {
  static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}\\p{M}]+"));
  QStringList words;
  for (const QString& word : text.split(nonWord, Qt::SkipEmptyParts)) {
    words.append(QLatin1Char('"') + word + QStringLiteral("\"*"));  // a word holds no quote
  }
  return words.join(QLatin1Char(' '));
}

HistoryDatabase::HistoryDatabase()
    : m_connection(QStringLiteral("qv-history-") + QString::number(g_connections.fetchAndAddRelaxed(1))) {}

HistoryDatabase::~HistoryDatabase() {
  close();
}

// The handle lives in its own scope, so it is destroyed before removeDatabase. Qt warns when a
// connection is removed while a handle to it still exists.
void HistoryDatabase::close() {
  if (!QSqlDatabase::contains(m_connection)) {
    return;
  }
  {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(m_connection);
}

bool HistoryDatabase::isOpen() const {
  return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

QString HistoryDatabase::lastError() const {
  return QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false).lastError().text()
                                              : QString();
}

// The connection is read-only with a 100 ms busy wait, so it gives up quickly when the file is
// locked. It runs no health check and creates no tables.
bool HistoryDatabase::openForReading(const QString& path) {
  close();
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
  db.setDatabaseName(path);
  db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=100"));
  return db.open();
}

// If the file cannot be opened, only the error is returned. If it opens but fails quick_check or
// table setup, a busy or locked error is returned with ok false. Any other failure moves the file
// aside and starts a new one.
OpenResult HistoryDatabase::open(const QString& path) {
  OpenResult result;
  close();
  QSqlError error;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // A reader's short read never makes a write fail.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
      result.error = db.lastError().text();
      return result;
    }
    bool healthy = false;
    {
      QSqlQuery check(db);
      healthy = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next() &&
                check.value(0).toString() == QLatin1String("ok");
      // If the check ran but gave something other than "ok", this error is empty and isBusy is
      // false, so the file counts as damaged.
      error = check.lastError();
    }
    // createTables overwrites error when it fails, so the busy test below sees whichever step
    // failed.
    if (healthy && createTables(&error)) {
      result.ok = true;
      return result;
    }
  }
  // The handle's scope has ended by here, so startAfresh can close and remove the connection.
  if (isBusy(error)) {
    // Another program holds it: it is in use, not damaged.
    result.error = error.text();
    return result;
  }
  qCWarning(lcHistory) << "history database" << path << "is damaged, starting a new one:" << error.text();
  startAfresh(path, result);
  return result;
}

// Moves the damaged file and its -wal and -shm companions aside, then creates an empty database at
// the same path. keepUnreadableFileAside returns the new name. When it returns empty, nothing new
// is created.
bool HistoryDatabase::startAfresh(const QString& path, OpenResult& result) {
  close();
  result.keptAside = keepUnreadableFileAside(path);
  if (result.keptAside.isEmpty()) {
    result.error = QStringLiteral("the damaged history database could not be moved aside");
    return false;
  }
  // Its log belongs to the damaged file: left in place it would be replayed into the new one.
  for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    // A companion that cannot be renamed next to the kept file is removed instead.
    if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, result.keptAside + suffix)) {
      QFile::remove(path + suffix);
    }
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
  db.setDatabaseName(path);
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
  QSqlError error;
  if (!db.open() || !createTables(&error)) {
    // If open failed, the error is the connection's. If createTables failed, it is the
    // statement's.
    result.error = db.isOpen() ? error.text() : db.lastError().text();
    return false;
  }
  result.ok = true;
  return true;
}

bool HistoryDatabase::createTables(QSqlError* error) {
  QSqlDatabase db = QSqlDatabase::database(m_connection, false);
  {
    QSqlQuery mode(db);
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !mode.next() ||
        mode.value(0).toString() != QLatin1String("wal")) {
      *error = mode.lastError();
      return false;
    }
  }
  // With the log, NORMAL loses at most the last titles on a power cut, never the file.
  if (!exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"), error)) {
    return false;
  }
  for (const char* statement : kSchema) {
    if (!exec(db, QString::fromLatin1(statement), error)) {
      return false;
    }
  }
  return true;
}

// BEGIN IMMEDIATE takes the write lock before the read, so no other writer can insert between the
// duplicate check and the insert. An entry with the same station link and title as the newest row
// is skipped and add returns false, e.g. a song reported twice in a row. The same title after
// another station's entry is stored.
bool HistoryDatabase::add(const HistoryEntry& entry) {
  QSqlDatabase db = QSqlDatabase::database(m_connection, false);
  if (!exec(db, QStringLiteral("BEGIN IMMEDIATE"))) {
    return false;
  }
  QSqlQuery newest(db);
  newest.prepare(QStringLiteral("SELECT station_link, title FROM heard ORDER BY id DESC LIMIT 1"));
  if (!newest.exec()) {
    exec(db, QStringLiteral("ROLLBACK"));
    return false;
  }
  if (newest.next() && newest.value(0).toString() == entry.stationLink && newest.value(1).toString() == entry.title) {
    // The read statement is finished before ROLLBACK, so no open statement spans the end of the
    // transaction.
    newest.finish();
    exec(db, QStringLiteral("ROLLBACK"));
    return false;
  }
  newest.finish();
  QSqlQuery insert(db);
  insert.prepare(QStringLiteral(
      "INSERT INTO heard (heard_at, station_name, station_link, title) VALUES (:at, :name, :link, :title)"));
  insert.bindValue(QStringLiteral(":at"), entry.heardAt.toMSecsSinceEpoch());
  insert.bindValue(QStringLiteral(":name"), entry.stationName);
  insert.bindValue(QStringLiteral(":link"), entry.stationLink);
  insert.bindValue(QStringLiteral(":title"), entry.title);
  if (!insert.exec()) {
    qCWarning(lcHistory) << "a title could not be stored:" << sqlError(insert);
    exec(db, QStringLiteral("ROLLBACK"));
    return false;
  }
  return exec(db, QStringLiteral("COMMIT"));
}

// With no words, returns the newest limit rows. With words, the subquery walks the index from the
// highest rowid down and stops after limit matches. It then joins back to heard for the columns,
// and the outer ORDER BY puts the newest first again after the join.
QList<HistoryEntry> HistoryDatabase::search(const QString& text, int limit) const {
  QSqlDatabase db = QSqlDatabase::database(m_connection, false);
  const QString match = fullTextQuery(text);
  QSqlQuery query(db);
  query.setForwardOnly(true);
  if (match.isEmpty()) {
    query.prepare(QStringLiteral(
        "SELECT id, heard_at, station_name, station_link, title FROM heard ORDER BY id DESC LIMIT :limit"));
  } else {
    query.prepare(QStringLiteral(
        "SELECT h.id, h.heard_at, h.station_name, h.station_link, h.title FROM heard h JOIN "
        "(SELECT rowid FROM heard_text WHERE heard_text MATCH :match ORDER BY rowid DESC LIMIT :limit) m "
        "ON h.id = m.rowid ORDER BY h.id DESC"));
    query.bindValue(QStringLiteral(":match"), match);
  }
  query.bindValue(QStringLiteral(":limit"), limit);
  QList<HistoryEntry> entries;
  // A failed query is logged and yields an empty list.
  if (!query.exec()) {
    qCWarning(lcHistory) << "search failed:" << sqlError(query);
    return entries;
  }
  while (query.next()) {
    entries.append(entryOf(query));
  }
  return entries;
}

// The heard_removed trigger deletes each removed row from the full-text index as well. Returns how
// many rows went, or 0 when the DELETE fails.
int HistoryDatabase::removeOlderThan(const QDateTime& cutoff) {
  QSqlDatabase db = QSqlDatabase::database(m_connection, false);
  QSqlQuery query(db);
  query.prepare(QStringLiteral("DELETE FROM heard WHERE heard_at < :cutoff"));
  query.bindValue(QStringLiteral(":cutoff"), cutoff.toMSecsSinceEpoch());
  return query.exec() ? query.numRowsAffected() : 0;
}

bool HistoryDatabase::clear() {
  QSqlDatabase db = QSqlDatabase::database(m_connection, false);
  // Both at once, so the index never lists a title the table no longer has.
  if (!exec(db, QStringLiteral("BEGIN IMMEDIATE"))) {
    return false;
  }
  // If the DELETE or the COMMIT fails, ROLLBACK ends the open transaction.
  if (!exec(db, QStringLiteral("DELETE FROM heard")) || !exec(db, QStringLiteral("COMMIT"))) {
    exec(db, QStringLiteral("ROLLBACK"));
    return false;
  }
  return true;
}

// Returns 0 both for an empty table and for a failed query.
qint64 HistoryDatabase::count() const {
  QSqlQuery query(QSqlDatabase::database(m_connection, false));
  return query.exec(QStringLiteral("SELECT count(*) FROM heard")) && query.next() ? query.value(0).toLongLong() : 0;
}

}  // namespace qv::history
