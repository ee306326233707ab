/*
 * Keeps the settings in one file. openKey reads and parses the whole file into memory, and the
 * returned key serves reads and changes from that copy. Nothing reaches disk until close, which
 * the destructor also calls. close writes the serialized contents atomically, but only when
 * something changed or the file did not exist yet. A file that parsed as damaged is renamed aside
 * before that write and restored if the write fails.
 */
#include "reg_file_backend.h"

#include "files/atomic_file.h"
#include "reg_file.h"
#include "files/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcSettings, "qv.settings")

namespace qv::settings {
namespace {

class RegFileKey final : public RegistryKey {
 public:
  RegFileKey(QString filePath, RegFile contents, bool existed)
      : m_filePath(std::move(filePath)), m_contents(std::move(contents)), m_existed(existed) {}
  ~RegFileKey() override { close(); }

  std::optional<RegistryValue> value(const QString& name) const override {
    if (const RegistryValue* found = m_contents.find(name)) {
      return *found;
    }
    return std::nullopt;
  }

  bool setDword(const QString& name, std::uint32_t number) override {
    return store(name, {.type = RegistryValue::Type::Dword, .dword = number, .text = {}, .otherData = {}});
  }

  bool setString(const QString& name, const QString& text) override {
    return store(name, {.type = RegistryValue::Type::String, .dword = 0, .text = text, .otherData = {}});
  }

  bool deleteValue(const QString& name) override {
    // After close the in-memory copy is final, so changes are refused instead of being silently
    // dropped.
    if (m_closed) {
      return false;
    }
    // remove reports whether the name was present, so deleting an absent value leaves the key
    // clean and causes no write.
    m_dirty |= m_contents.remove(name);
    return true;
  }

  bool close() override {
    // std::exchange makes any later close, including the destructor's after an explicit one,
    // return true without writing again.
    if (std::exchange(m_closed, true)) {
      return true;
    }
    // An existing, unchanged file is left untouched; a missing file is still written, so even an
    // unchanged key creates it.
    if (!m_dirty && m_existed) {
      return true;
    }
    // Only a file that existed and was marked damaged, by bad lines or by its size, is moved
    // aside; the write goes ahead whether or not the rename gave a name.
    const QString aside = m_existed && m_contents.damaged() ? keepDamagedFileAside() : QString();
    m_writeError = writeFileAtomically(m_filePath, m_contents.serialize());
    if (!m_writeError.isEmpty()) {
      // An empty aside name means nothing was moved, so there is nothing to put back.
      if (!aside.isEmpty()) {
        restoreFileKeptAside(aside, m_filePath);
      }
      qCWarning(lcSettings).noquote() << m_writeError;
      return false;
    }
    return true;
  }

  QString writeError() const override { return m_writeError; }

 private:
  bool store(const QString& name, RegistryValue value) {
    if (m_closed) {
      return false;
    }
    m_contents.set(name, std::move(value));
    m_dirty = true;
    return true;
  }

  QString keepDamagedFileAside() const {
    const QString aside = keepUnreadableFileAside(m_filePath);
    if (!aside.isEmpty()) {
      qCWarning(lcSettings).noquote() << "settings file had unreadable lines; the old file is kept as" << aside;
    }
    return aside;
  }

  QString m_filePath;
  RegFile m_contents;
  bool m_existed;
  bool m_dirty = false;
  bool m_closed = false;
  QString m_writeError;
};

}  // namespace

RegFileBackend::RegFileBackend(QString filePath) : m_filePath(std::move(filePath)) {}

std::unique_ptr<RegistryKey> RegFileBackend::openKey() {
  const QFileInfo info(m_filePath);
  // The folder is made first so that the later atomic write has a place to go; without it no key
  // is handed out.
  if (!QDir().mkpath(info.absolutePath())) {
    qCWarning(lcSettings).noquote() << "cannot create the settings folder" << info.absolutePath();
    return nullptr;
  }
  if (!info.exists()) {
    // A missing file gives an empty key marked as not existing, so that close writes it even when
    // nothing was set.
    return std::make_unique<RegFileKey>(m_filePath, RegFile{}, false);
  }
  QFile file(m_filePath);
  // A directory at the path, or a file that cannot be opened, gives no key at all rather than an
  // empty one that close would write over it.
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    qCWarning(lcSettings).noquote() << "cannot open the settings file" << m_filePath;
    return nullptr;
  }
  // An oversized file is treated as damaged: read as empty, renamed aside at the first write.
  RegFile contents;
  if (file.size() > kMaxFileBytes) {
    contents.markDamaged();
  } else {
    contents = RegFile::parse(file.readAll());
  }
  return std::make_unique<RegFileKey>(m_filePath, std::move(contents), true);
}

}  // namespace qv::settings
