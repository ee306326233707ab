/*
 * Turns a station's name and logo address into a file name in the covers folder and downloads the
 * logo under size and time limits. It writes the logo with an atomic file write and reads the
 * image back under an allocation cap. LogoFetcher runs each download and store as one job on a
 * pool of at most two threads. It then queues the outcome back to its own thread, where the done
 * callback receives an empty string on success or the error text.
 */
#include "logo_cache.h"

#include "files/atomic_file.h"
#include "net/http_get.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

#include <chrono>
#include <utility>

namespace qv::playlists {
namespace {

constexpr std::chrono::milliseconds kConnectTimeout{5000};
constexpr std::chrono::milliseconds kTransferTimeout{15000};
// 16 MiB, the largest body accepted.
constexpr std::size_t kMaxLogoBytes = std::size_t{16} << 20;
constexpr int kImageAllocationLimitMiB = 128;

// Keeps each character except controls below 0x20, DEL and the characters refused in file names;
// "A/B:C" becomes "ABC".
QString cleaned(QStringView text) {
  static const QString refused = QStringLiteral(":\\/|*?<>\"");
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F && !refused.contains(c)) {
      out += c;
    }
  }
  return out;
}

// Cuts at a character boundary, never between the halves of a surrogate pair.
QString firstChars(const QString& text, qsizetype count) {
  if (count <= 0) {
    return QString();
  }
  // If the cut would fall inside a surrogate pair, it falls before the pair: with count 3 and a
  // low surrogate at index 3, two characters are kept.
  if (count < text.size() && text[count].isLowSurrogate()) {
    --count;
  }
  return text.first(std::min(count, text.size()));
}

QString lastChars(const QString& text, qsizetype count) {
  if (count <= 0) {
    return QString();
  }
  qsizetype from = std::max<qsizetype>(0, text.size() - count);
  // A start on a low surrogate moves past it, so the result may be one character shorter than
  // asked.
  if (from > 0 && text[from].isLowSurrogate()) {
    ++from;
  }
  return text.sliced(from);
}

// On Windows the name is measured in UTF-16 units, elsewhere in UTF-8 bytes; the whole path is
// measured in UTF-16 units, one of them for the separator.
bool fits(const QString& folder, const QString& fileName) {
#ifdef _WIN32
  const bool nameFits = fileName.size() <= kMaxFileNameBytes;
#else
  const bool nameFits = fileName.toUtf8().size() <= kMaxFileNameBytes;
#endif
  return nameFits && folder.size() + 1 + fileName.size() <= kMaxPathChars;
}

}  // namespace

QString StationLogoFile(const QString& coversFolder, const QString& name, const QString& preview) {
  if (preview.isEmpty()) {
    return QString();
  }
  QStringView address = preview;
  for (const QChar end : {QLatin1Char('#'), QLatin1Char('?')}) {
    if (const qsizetype at = address.indexOf(end); at >= 0) {
      address = address.first(at);
    }
  }
  // With no '/', lastIndexOf gives -1, so the whole address becomes the tail.
  QString tail = cleaned(address.sliced(address.lastIndexOf(QLatin1Char('/')) + 1));
  QString cleanName = cleaned(name);
  const QString dash = QString(QChar(0x2014));
  // The name gives way first; the tail keeps its end, which holds the extension.
  while (!fits(coversFolder, cleanName + dash + tail) && !cleanName.isEmpty()) {
    cleanName = firstChars(cleanName, cleanName.size() - 1);
  }
  // Once the name is empty, the tail loses characters from its front; the loops stop when both are
  // empty, whether or not the name then fits.
  while (!fits(coversFolder, cleanName + dash + tail) && !tail.isEmpty()) {
    tail = lastChars(tail, tail.size() - 1);
  }
  return coversFolder + QLatin1Char('/') + cleanName + dash + tail;
}

LogoDownload downloadLogo(const QString& url, const QString& proxy, const std::atomic<bool>& abort) {
  HttpGetOptions options;
  options.proxy = proxy;
  options.connectTimeout = kConnectTimeout;
  options.totalTimeout = kTransferTimeout;
  options.maxBodyBytes = kMaxLogoBytes;
  options.plainHttpAllowed = true;
  options.maxRedirects = 10;
  HttpAnswer answer = httpGet(url.trimmed().toUtf8(), options, abort);
  LogoDownload result;
  // An oversized body is dropped and only the size message is reported.
  if (answer.tooLarge) {
    result.error = QStringLiteral("the image is larger than %1 MiB").arg(kMaxLogoBytes >> 20);
  } else {
    result.error = answer.error;
    result.body = std::move(answer.body);
  }
  return result;
}

QString storeLogo(const QString& path, const QByteArray& body) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return writeFileAtomically(path, body);
}

QImage loadLogo(const QString& path) {
  // Qt's allocation limit applies to every QImageReader in the process, not just this one.
  QImageReader::setAllocationLimit(kImageAllocationLimitMiB);
  QImageReader reader(path);
  // The file's tail comes from the address and may carry no extension or a wrong one, so the
  // format is read from the bytes.
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

LogoFetcher::LogoFetcher(QObject* parent) : QObject(parent) {
  m_pool.setMaxThreadCount(2);
}

LogoFetcher::~LogoFetcher() {
  // Running downloads see the flag and stop early; waiting here keeps each job from outliving this
  // object.
  m_abort = true;
  m_pool.waitForDone();
}

void LogoFetcher::fetch(const QString& url, const QString& path, std::function<void(const QString& error)> done) {
  const QPointer<LogoFetcher> self(this);
  // The proxy is copied when the job is queued, so a later change does not affect jobs already
  // waiting.
  m_pool.start([this, self, url, path, proxy = m_proxy, done = std::move(done)] {
    const LogoDownload download = downloadLogo(url, proxy, m_abort);
    const QString error = download.error.isEmpty() ? storeLogo(path, download.body) : download.error;
    // The pool is waited for before this object goes, so `this` outlives the call.
    QMetaObject::invokeMethod(
        this,
        [self, done, error] {
          if (self) {
            done(error);
          }
        },
        Qt::QueuedConnection);
  });
}

void LogoFetcher::waitForDone() {
  m_pool.waitForDone();
  // Delivers the queued done callbacks at once, so each callback has run when this returns.
  QCoreApplication::sendPostedEvents(this);
}

}  // namespace qv::playlists
