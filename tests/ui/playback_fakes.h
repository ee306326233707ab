#pragma once

#include "desktop/notifier.h"
#include "desktop/taskbar_presenter.h"
#include "keep_awake.h"

#include <QStringList>

#include <optional>

// What the window asked of the desktop, kept by the test while the window owns the recorders.
struct DesktopLog {
  // Shows only the latest call: keepAwake sets it and allowSleep clears it. keepAwakeCalls counts
  // every keepAwake call.
  bool keptAwake = false;
  int keepAwakeCalls = 0;
  QStringList notifications;  // "name|title|body"
  // Empty until the first apply; after that it holds the most recent state, replaced whole by each
  // call.
  std::optional<qv::playback::TaskbarState> taskbar;
};

class RecordingKeepAwake final : public qv::ui::KeepAwake {
 public:
  explicit RecordingKeepAwake(DesktopLog& log) : m_log(log) {}
  void keepAwake() override {
    m_log.keptAwake = true;
    ++m_log.keepAwakeCalls;
  }
  void allowSleep() override { m_log.keptAwake = false; }

 private:
  DesktopLog& m_log;
};

class RecordingNotifier final : public qv::ui::Notifier {
 public:
  explicit RecordingNotifier(DesktopLog& log) : m_log(log) {}
  // Clearing here means the list holds only what was presented since the last withdrawAll.
  void withdrawAll() override { m_log.notifications.clear(); }
  void present(const qv::ui::Notification& shown) override {
    m_log.notifications.append(shown.name + QLatin1Char('|') + shown.title + QLatin1Char('|') + shown.body);
  }

 private:
  DesktopLog& m_log;
};

class RecordingTaskbar final : public qv::ui::TaskbarPresenter {
 public:
  explicit RecordingTaskbar(DesktopLog& log) : m_log(log) {}
  void apply(const qv::playback::TaskbarState& state) override { m_log.taskbar = state; }

 private:
  DesktopLog& m_log;
};
