/*
 * Moves a file that could not be read aside under a timestamped name, and moves it back when
 * asked.
 */
#include "unreadable_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {

QString keepUnreadableFileAside(const QString& filePath) {
  const QFileInfo info(filePath);
  const QString stem = info.completeBaseName() + QStringLiteral(".unreadable-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  constexpr int kAttempts = 100;
  // The first attempt uses `name.unreadable-<stamp>.ext`; attempts 2 to 100 append `-2` to `-100`
  // before the suffix. A file without a suffix gets no trailing dot. When all 100 names are taken,
  // the result is empty.
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const QString candidate =
        info.dir().filePath(attempt == 1 ? stem + suffix : stem + QLatin1Char('-') + QString::number(attempt) + suffix);
    if (QFileInfo::exists(candidate)) {
      continue;
    }
    // The first free name is the only one tried for the rename; if that rename fails, the search
    // ends with an empty result.
    return QFile::rename(filePath, candidate) ? candidate : QString();
  }
  return QString();
}

void restoreFileKeptAside(const QString& aside, const QString& filePath) {
  QFile::rename(aside, filePath);
}

}  // namespace qv
