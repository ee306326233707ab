/*
 * Holds every setting's current value in a vector that runs parallel to the value table and starts
 * from each entry's fallback. Reads go group by group through readGroup, which copies values from
 * a SettingsKey and, when any read fails, resets the group's values to their fallbacks, optionally
 * writing those back. write stores one window's values back in that window's fixed order. Every
 * change goes through store, which emits changed only when the value differs, and integer sets are
 * clamped to the table's range.
 */
#include "settings_model.h"

#include "log/lifecycle_log.h"

#include <algorithm>
#include <array>

namespace qv::settings {

namespace {

namespace fb = fallback;
using enum ValueType;

// The full int32 bounds mark an integer without a range: clamping to them never changes a value.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Only the values a control limits have a range; the rest are kept as stored. Window positions
// that cannot be read are computed by their window (screen or main-window centre).
// clang-format off
constexpr std::array kValues{
    ValueInfo{"Discreditation", Integer, "",   kMin, kMax, fb::OutputRate},
    ValueInfo{"Volume",         Integer, "M1", 0, 100, fb::Volume},
    ValueInfo{"WindowLeft",     Integer, "M2"},
    ValueInfo{"WindowTop",      Integer, "M2"},
    ValueInfo{"WindowWidth",    Integer, "M2", kMin, kMax, fb::WindowWidth},
    ValueInfo{"WindowHeight",   Integer, "M2", kMin, kMax, fb::WindowHeight},
    ValueInfo{"Language",       String,  "M3", 0, 0, 0, fb::MainLanguage},
    ValueInfo{"AlwaysOnTop",    Boolean, "M4", 0, 1, fb::AlwaysOnTop},
    ValueInfo{"EQPanel",        Boolean, "M5", 0, 1, fb::EQPanel},
    ValueInfo{"Preview",        Integer, "M5", kMin, kMax, fb::Preview},
    ValueInfo{"LeftPanel",      Integer, "M5", kMin, kMax, fb::LeftPanel},
    ValueInfo{"TagsPanel",      Integer, "M5", kMin, kMax, fb::TagsPanel},
    ValueInfo{"HideToTray",     Boolean, "M6", 0, 1, fb::HideToTray},
    ValueInfo{"GetMediaKey",    Boolean, "M7", 0, 1, fb::GetMediaKey},
    ValueInfo{"LastStation",    Integer, "M8", kMin, kMax, fb::LastStation},
    ValueInfo{"UnsavedPL",      Boolean, "M9", 0, 1, fb::UnsavedPL},
    ValueInfo{"PopupFormWidth", Integer, "P1", kMin, kMax, fb::PopupFormWidth},
    ValueInfo{"SFTop",          Integer, "S1"},
    ValueInfo{"SFLeft",         Integer, "S1"},
    ValueInfo{"MouseStep",      Integer, "S2", 1, 50, fb::MouseStep},
    ValueInfo{"KeyboardStep",   Integer, "S2", 1, 50, fb::KeyboardStep},
    ValueInfo{"InvertMouse",    Boolean, "S2", 0, 1, fb::InvertMouse},
    ValueInfo{"LoopStations",   Boolean, "S2", 0, 1, fb::LoopStations},
    ValueInfo{"ShowNotify",     Boolean, "S3", 0, 1, fb::ShowNotify},
    ValueInfo{"PlayOnStart",    Boolean, "S5", 0, 1, fb::PlayOnStart},
    ValueInfo{"Reconnect",      Boolean, "",   0, 1, fb::Reconnect},
    ValueInfo{"HistoryKeepDays", Integer, "",  1, 3650, fb::HistoryKeepDays},
    ValueInfo{"Levelling",      Boolean, "",   0, 1, fb::Levelling},
    ValueInfo{"LevellingTarget", Integer, "",  -30, -5, fb::LevellingTarget},
    ValueInfo{"Crossfade",      Boolean, "",   0, 1, fb::Crossfade},
    ValueInfo{"OutputDevice",   String,  "",   0, 0, 0, fb::OutputDevice},
    ValueInfo{"TapeMinutes",    Integer, "",   0, 240, fb::TapeMinutes},
    ValueInfo{"RecordingFolder", String, "",   0, 0, 0, fb::RecordingFolder},
    ValueInfo{"RecordingPattern", String, "",  0, 0, 0, fb::RecordingPattern},
    ValueInfo{"RecordingDropFirst", Boolean, "", 0, 1, fb::RecordingDropFirst},
    ValueInfo{"ProxyServer",    String,  "",   0, 0, 0, u"", false},
    ValueInfo{"BufferLength",   Integer, "",   0, 60, fb::BufferLength, u"", false},
};
// clang-format on

const std::array<GroupInfo, 15>& groups() {
  // Each group lists the values read together, and a failed read falls back for all of them. S2
  // also reads HideToTray but leaves it out of its fallback, and M6 writes its fallback back into
  // the key.
  static const std::array<GroupInfo, 15> table{
      GroupInfo{"M1", {"Volume"}},
      GroupInfo{"M2", {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight"}},
      GroupInfo{"M3", {"Language"}},
      GroupInfo{"M4", {"AlwaysOnTop"}},
      GroupInfo{"M5", {"EQPanel", "Preview", "LeftPanel", "TagsPanel"}},
      GroupInfo{"M6", {"HideToTray"}, {}, true},
      GroupInfo{"M7", {"GetMediaKey"}},
      GroupInfo{"M8", {"LastStation"}},
      GroupInfo{"M9", {"UnsavedPL"}},
      GroupInfo{"P1", {"PopupFormWidth"}},
      GroupInfo{"S1", {"SFTop", "SFLeft"}},
      GroupInfo{
          "S2",
          {"MouseStep", "KeyboardStep", "InvertMouse", "LoopStations", "HideToTray", "GetMediaKey", "Discreditation"},
          {"HideToTray"}},
      GroupInfo{"S3", {"ShowNotify"}},
      GroupInfo{"S4", {"Language"}},
      GroupInfo{"S5", {"PlayOnStart"}},
  };
  return table;
}

// Closing the main window writes these values in this order; any name passed in keepStored is
// skipped.
constexpr std::array<std::string_view, 13> kMainWindowWrites{
    "WindowLeft", "WindowTop", "WindowWidth", "WindowHeight", "Volume",         "AlwaysOnTop", "Preview",
    "EQPanel",    "LeftPanel", "TagsPanel",   "UnsavedPL",    "PopupFormWidth", "LastStation"};
// The settings window writes these values in this order. ProxyServer and BufferLength are in
// neither list, so write never stores them.
constexpr std::array<std::string_view, 22> kSettingsWindowWrites{
    "MouseStep",        "KeyboardStep",      "InvertMouse",  "LoopStations",    "Language",
    "HideToTray",       "GetMediaKey",       "ShowNotify",   "Discreditation",  "SFTop",
    "SFLeft",           "PlayOnStart",       "Reconnect",    "HistoryKeepDays", "Levelling",
    "LevellingTarget",  "Crossfade",         "OutputDevice", "TapeMinutes",     "RecordingFolder",
    "RecordingPattern", "RecordingDropFirst"};

// The table's names are plain ASCII, so the Latin-1 conversion keeps them as they are.
QString nameOf(std::string_view name) {
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Builds a QVariant of the entry's own type, so store compares like with like. A Boolean fallback
// counts any nonzero number as true: fallback 1 gives true.
QVariant fallbackOf(const ValueInfo& info) {
  switch (info.type) {
    case Integer:
      return QVariant(info.fallback);
    case Boolean:
      return QVariant(info.fallback != 0);
    case String:
      return QVariant(QString::fromUtf16(info.fallbackText.data(), qsizetype(info.fallbackText.size())));
  }
  return {};
}

}  // namespace

std::span<const ValueInfo> valueTable() {
  return kValues;
}

// Linear search over the table; an unknown name gives nullptr.
const ValueInfo* findValue(std::string_view name) {
  const auto found = std::find_if(kValues.begin(), kValues.end(), [&](const ValueInfo& v) { return v.name == name; });
  return found == kValues.end() ? nullptr : &*found;
}

const GroupInfo* findGroup(std::string_view name) {
  const auto& table = groups();
  const auto found = std::find_if(table.begin(), table.end(), [&](const GroupInfo& g) { return g.name == name; });
  return found == table.end() ? nullptr : &*found;
}

// Any writer other than MainWindowClose gets the settings window's order.
std::span<const std::string_view> writeOrder(Writer writer) {
  if (writer == Writer::MainWindowClose) {
    return kMainWindowWrites;
  }
  return kSettingsWindowWrites;
}

// Every value starts at its fallback, so a value that no read reaches still holds a usable one.
SettingsModel::SettingsModel(QObject* parent) : QObject(parent) {
  m_values.reserve(kValues.size());
  for (const ValueInfo& info : kValues) {
    m_values.push_back(fallbackOf(info));
  }
}

// The index is the entry's position in kValues, which m_values mirrors; callers must pass a name
// from the table, and an unknown one trips the assertion.
std::size_t SettingsModel::indexOf(std::string_view name) const {
  const ValueInfo* info = findValue(name);
  Q_ASSERT(info != nullptr);
  return static_cast<std::size_t>(info - kValues.data());
}

std::int32_t SettingsModel::value(Setting<std::int32_t> setting) const {
  return m_values[indexOf(setting.name)].toInt();
}

bool SettingsModel::value(Setting<bool> setting) const {
  return m_values[indexOf(setting.name)].toBool();
}

QString SettingsModel::value(Setting<QString> setting) const {
  return m_values[indexOf(setting.name)].toString();
}

// Emits changed only on a real change: setting Volume to 100 while it already holds 100 emits
// nothing.
void SettingsModel::store(std::string_view name, const QVariant& value) {
  QVariant& held = m_values[indexOf(name)];
  if (held != value) {
    held = value;
    emit changed(nameOf(name));
  }
}

// Clamped to the entry's range: Volume 150 is held as 100 and MouseStep 0 as 1, while unranged
// integers pass through unchanged.
void SettingsModel::set(Setting<std::int32_t> setting, std::int32_t value) {
  const ValueInfo& info = kValues[indexOf(setting.name)];
  store(setting.name, QVariant(std::clamp(value, info.minimum, info.maximum)));
}

void SettingsModel::set(Setting<bool> setting, bool value) {
  store(setting.name, QVariant(value));
}

void SettingsModel::set(Setting<QString> setting, const QString& value) {
  store(setting.name, QVariant(value));
}

void SettingsModel::applyFallback(std::string_view name) {
  store(name, fallbackOf(kValues[indexOf(name)]));
}

// Reads one value through the key according to its table type and stores it with set, so it is
// clamped and signalled. When the key has nothing readable it returns false and leaves the held
// value alone.
bool SettingsModel::tryRead(const SettingsKey& key, std::string_view name) {
  switch (kValues[indexOf(name)].type) {
    case Integer:
      if (const auto v = key.read(Setting<std::int32_t>{name})) {
        set(Setting<std::int32_t>{name}, *v);
        return true;
      }
      return false;
    case Boolean:
      if (const auto v = key.read(Setting<bool>{name})) {
        set(Setting<bool>{name}, *v);
        return true;
      }
      return false;
    case String:
      if (const auto v = key.read(Setting<QString>{name})) {
        set(Setting<QString>{name}, *v);
        return true;
      }
      return false;
  }
  // Reached only with a type outside the three cases.
  return false;
}

// Unlike tryRead, a failed read resets the value to its fallback, so the caller always ends with a
// defined value.
bool SettingsModel::readOne(const SettingsKey& key, std::string_view name) {
  if (tryRead(key, name)) {
    return true;
  }
  applyFallback(name);
  return false;
}

bool SettingsModel::readGroup(SettingsKey& key, std::string_view groupName) {
  const GroupInfo* group = findGroup(groupName);
  Q_ASSERT(group != nullptr);
  const QByteArray stage(groupName.data(), qsizetype(groupName.size()));
  logStage(stage.constData());
  // Each value is set right after its read, so that what shows it follows at once, as it would
  // when the read was made by the control itself.
  const bool complete = std::all_of(group->values.begin(), group->values.end(),
                                    [&](std::string_view name) { return tryRead(key, name); });
  // all_of stops at the first failed read, so later values in the group are not read. Earlier ones
  // were already set from the key, and the loop below overwrites them with fallbacks too, except
  // any listed as untouched.
  if (complete) {
    return true;
  }
  qCDebug(lcLifecycle).noquote() << stage << "fallback";
  // Every value of the group is reset, not only the one that failed.
  for (const std::string_view name : group->values) {
    const auto& untouched = group->untouchedByFallback;
    if (std::find(untouched.begin(), untouched.end(), name) != untouched.end()) {
      continue;
    }
    applyFallback(name);
    // When the group asks for it, Boolean and Integer fallbacks are also written into the key so
    // that the next start reads them; String values are not written here. For example, a failed M6
    // read sets HideToTray to false and stores false.
    if (group->fallbackIsWritten) {
      const ValueInfo& info = kValues[indexOf(name)];
      if (info.type == Boolean) {
        key.write(Setting<bool>{name}, info.fallback != 0);
      } else if (info.type == Integer) {
        key.write(Setting<std::int32_t>{name}, info.fallback);
      }
    }
  }
  return false;
}

// Writes what the model holds, not what the key held, for each value of the writer's list, in that
// list's order.
void SettingsModel::write(SettingsKey& key, Writer writer, const std::vector<std::string_view>& keepStored) {
  for (const std::string_view name : writeOrder(writer)) {
    if (std::find(keepStored.begin(), keepStored.end(), name) != keepStored.end()) {
      continue;
    }
    const ValueInfo& info = kValues[indexOf(name)];
    const QVariant& held = m_values[indexOf(name)];
    // A held -1 reaches this point because LastStation's range is the full int32 span, so set
    // never clamps it away.
    if (name == LastStation.name && held.toInt() == -1) {
      key.remove(LastStation);  // no current station: the next start reads the fallback
      continue;
    }
    switch (info.type) {
      case Integer:
        key.write(Setting<std::int32_t>{name}, held.toInt());
        break;
      case Boolean:
        key.write(Setting<bool>{name}, held.toBool());
        break;
      case String:
        key.write(Setting<QString>{name}, held.toString());
        break;
    }
  }
}

}  // namespace qv::settings
