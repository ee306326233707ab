/*
 * Keeps a fixed number of recently opened playlist paths in slots, each with a display name. It
 * also keeps a 1-based mark on the row of the current playlist and, when no slot holds a path, a
 * placeholder row named with the unsaved text. Rows count only the slots that hold a path, and
 * slotOfRow maps a visible row to its slot. load rebuilds the slots from the recent section of an
 * INI file, and save writes them back into the same file while keeping its other sections.
 */
#include "recent_playlists.h"

#include "files/atomic_file.h"
#include "ini/ini_file.h"
#include "files/paths.h"
#include "stations/ini_playlist.h"
#include "files/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qv::playlists {
namespace {

constexpr QStringView kSection = u"recent";
// Ten paths and names; anything near this size is not a file this program wrote.
constexpr qint64 kMaxFileBytes = qint64{1} << 20;

}  // namespace

QString recentPlaylistsFile() {
  return paths::DataFolder() + QStringLiteral("/recent_playlists.ini");
}

// Takes the part after the last slash or backslash and drops its last extension, so
// "C:\lists\rock.2.pls" gives "rock.2". With no separator the whole path is used.
QString RecentPlaylists::displayName(const QString& path) {
  const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString name = path.sliced(slash + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.first(dot);
}

// A path that is already listed moves from its slot to slot 0, and the slots before it shift down
// one. A new path pushes every slot down, and the last one falls out. The mark then points at the
// first row.
void RecentPlaylists::AddRecentFile(const QString& path) {
  int found = -1;
  for (int i = 0; i < kSlots; ++i) {
    if (!m_slots[static_cast<std::size_t>(i)].path.isEmpty() && m_slots[static_cast<std::size_t>(i)].path == path) {
      found = i;  // the highest slot counts
    }
  }
  const auto first = m_slots.begin();
  if (found >= 0) {
    std::rotate(first, first + found, first + found + 1);
  } else {
    std::rotate(first, first + kSlots - 1, m_slots.end());
  }
  m_slots[0] = {path, displayName(path)};
  m_marker = 1;
  RebuildRecentPL();
}

// Slots without a path are passed over, so with paths in slots 0 and 2 only, row 1 is slot 2. A
// row past the last one gives -1.
int RecentPlaylists::slotOfRow(int row) const {
  int seen = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (!m_slots[static_cast<std::size_t>(i)].path.isEmpty() && seen++ == row) {
      return i;
    }
  }
  return -1;
}

QStringList RecentPlaylists::rows() const {
  if (m_placeholderRow) {
    return {m_slots[0].name};
  }
  QStringList names;
  for (const RecentSlot& slot : m_slots) {
    if (!slot.path.isEmpty()) {
      names.append(slot.name);
    }
  }
  return names;
}

QString RecentPlaylists::pathOfRow(int row) const {
  const int slot = m_placeholderRow ? -1 : slotOfRow(row);
  return slot < 0 ? QString() : m_slots[static_cast<std::size_t>(slot)].path;
}

// The later slots move up one and the last slot is emptied, so the remaining rows keep their
// order.
void RecentPlaylists::removeRow(int row) {
  const int slot = m_placeholderRow ? -1 : slotOfRow(row);
  if (slot < 0) {
    return;
  }
  std::rotate(m_slots.begin() + slot, m_slots.begin() + slot + 1, m_slots.end());
  m_slots.back() = {};
  // The mark names an entry, not a position: it follows its row up, and goes with it.
  if (m_marker == row + 1) {
    m_marker = 0;
  } else if (m_marker > row + 1) {
    --m_marker;
  }
}

void RecentPlaylists::clear() {
  m_slots = {};
  m_marker = 0;
  m_placeholderRow = false;
}

void RecentPlaylists::fillPlaceholder(const QString& unsavedText, const QString& path, const QString& name) {
  if (m_slots[0].name == unsavedText) {
    m_slots[0] = {path, name};
  }
}

void RecentPlaylists::renamePlaceholder(const QString& unsavedText) {
  if (m_placeholderRow && m_slots[0].path.isEmpty()) {
    m_slots[0].name = unsavedText;
  }
}

// Each PathN key fills slot N-1, so gaps in the numbering stay gaps, and the mark becomes the row
// number of the path equal to PlaylistPath. A read or parse error leaves the slots empty and is
// returned as a message. When no rows result, the placeholder is set up instead.
QString RecentPlaylists::load(const QString& file, const QString& PlaylistPath, const QString& unsavedText) {
  clear();
  QString error;
  QFile in(file);
  if (in.exists()) {
    if (!in.open(QIODevice::ReadOnly)) {
      error = in.errorString();
    } else if (in.size() > kMaxFileBytes) {
      error = QStringLiteral("it is larger than %1 MiB").arg(kMaxFileBytes >> 20);
    } else {
      const ini::IniFile::Parsed parsed = ini::IniFile::parse(in.readAll());
      error = parsed.error;
      if (const ini::IniSection* section = parsed.ok() ? parsed.file.section(kSection) : nullptr) {
        int rowsAdded = 0;
        for (int i = 0; i < kSlots; ++i) {
          const QString number = QString::number(i + 1);
          const QString path = section->value(QLatin1String("Path") + number).value_or(QString());
          if (path.isEmpty()) {
            continue;
          }
          m_slots[static_cast<std::size_t>(i)] = {path,
                                                  section->value(QLatin1String("Name") + number).value_or(QString())};
          ++rowsAdded;
          if (!PlaylistPath.isEmpty() && path == PlaylistPath) {
            m_marker = rowsAdded;
          }
        }
      }
    }
  }
  if (rows().isEmpty()) {
    m_slots[0] = {QString(), unsavedText};
    m_placeholderRow = true;
  }
  return error.isEmpty() ? QString()
                         : QStringLiteral("The recent playlists %1 cannot be read (%2).")
                               .arg(QDir::toNativeSeparators(file), error);
}

// Sections other than recent are carried over from the existing file. A file that cannot be read
// or parsed is first renamed aside, and the save is refused if that rename fails. If the write
// then fails, the aside file is put back. Keys keep their slot numbers, so load puts each path
// back into the same slot.
QString RecentPlaylists::save(const QString& file) const {
  ini::IniFile contents;
  QString aside;
  if (QFileInfo::exists(file)) {
    QFile in(file);
    ini::IniFile::Parsed parsed;
    const bool readable = in.open(QIODevice::ReadOnly) && in.size() <= kMaxFileBytes;
    if (readable) {
      parsed = ini::IniFile::parse(in.readAll());
    }
    if (readable && parsed.ok()) {
      contents = std::move(parsed.file);
    } else if (aside = keepUnreadableFileAside(file); aside.isEmpty()) {
      return QStringLiteral("%1 cannot be read nor renamed aside, so it is not overwritten")
          .arg(QDir::toNativeSeparators(file));
    }
  }
  contents.removeSection(kSection);
  ini::IniSection& section = contents.appendSection(kSection.toString());
  for (int i = 0; i < kSlots; ++i) {
    const RecentSlot& slot = m_slots[static_cast<std::size_t>(i)];
    if (slot.path.isEmpty()) {
      continue;  // the placeholder has no file to name
    }
    const QString number = QString::number(i + 1);
    section.append(QLatin1String("Path") + number, stations::singleLine(slot.path));
    section.append(QLatin1String("Name") + number, stations::singleLine(slot.name));
  }
  QDir().mkpath(QFileInfo(file).absolutePath());
  const QString error = writeFileAtomically(file, contents.serialize());
  if (!error.isEmpty() && !aside.isEmpty()) {
    restoreFileKeptAside(aside, file);
  }
  return error;
}

}  // namespace qv::playlists
