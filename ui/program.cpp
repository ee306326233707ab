/*
 * Builds the four program windows in order (main, settings, popup, add/edit), each under a logged
 * stage and runGuarded, and publishes each through its program-wide pointer. run() shows the main
 * window and quits the event loop when it closes. destroyWindows(), also run by the destructor,
 * frees them in reverse order. m_startUpEndedProgram marks a failed start-up, so a main window
 * that never ran is not closed.
 */
#include "program.h"

#include "addedit.h"
#include "desktop/popup.h"
#include "log/error_report.h"
#include "log/lifecycle_log.h"
#include "main_window/main_window.h"
#include "settings.h"
#include "termination.h"

#include <QCoreApplication>

namespace qv::ui {
namespace {

// The program-wide reference is emptied first, so nothing reaches a window while it is destroyed.
template <typename Form>
void destroyWindow(const char* stage, std::unique_ptr<Form>& window, Form*& reference) {
  // A window that was never built is skipped and logs no stage.
  if (window) {
    logStage(stage);
    reference = nullptr;
    window.reset();
  }
}

}  // namespace

Program::Program(settings::SettingsBackend& settings) : m_settings(settings) {}

Program::~Program() {
  destroyWindows();
}

bool Program::createWindows() {
  logStage("create main window");
  bool keepRunning = false;
  runGuarded([&] {
    m_mainForm = std::make_unique<TMainForm>(m_settings, m_model);
    MainForm = m_mainForm.get();
    keepRunning = true;
    keepRunning = m_mainForm->FormCreate();
  });
  // Start-up ends when there is no main window or its FormCreate returned false; the later windows
  // take *m_mainForm, so they are only built past this check.
  if (!m_mainForm || !keepRunning) {
    m_startUpEndedProgram = true;
    return false;
  }

  logStage("create settings window");
  runGuarded([&] {
    m_settingsForm = std::make_unique<TSettingsForm>(m_settings, m_model, *m_mainForm);
    SettingsForm = m_settingsForm.get();
    m_settingsForm->FormCreate();
  });

  logStage("create popup");
  runGuarded([&] {
    m_popupForm = std::make_unique<TPopupForm>(m_settings, m_mainForm->skin());
    PopupForm = m_popupForm.get();
    m_popupForm->FormCreate();
    m_mainForm->attachPopup(*m_popupForm);
  });

  logStage("create add/edit dialog");
  runGuarded([&] {
    m_addEditForm = std::make_unique<TAddEditForm>();
    AddEditForm = m_addEditForm.get();
  });
  return true;
}

int Program::startUpExitStatus() const {
  // Missing audio output gets its own exit code; every other failure, including a main window
  // never built, gives kExitStartUpFailed.
  return m_mainForm && m_mainForm->audioOutputMissing() ? kExitNoAudioOutput : kExitStartUpFailed;
}

int Program::run() {
  logStage("show main window");
  QObject::connect(m_mainForm.get(), &TMainForm::closed, QCoreApplication::instance(), &QCoreApplication::quit,
                   Qt::QueuedConnection);
  closeOnTerminationRequest(m_mainForm.get());
  m_mainForm->show();
  return QCoreApplication::exec();
}

void Program::destroyWindows() {
  if (m_mainForm && !m_startUpEndedProgram) {
    m_mainForm->close();
  }
  // Reverse of creation order: the windows built against the main window go before it.
  destroyWindow("destroy add/edit dialog", m_addEditForm, AddEditForm);
  destroyWindow("destroy popup", m_popupForm, PopupForm);
  destroyWindow("destroy settings window", m_settingsForm, SettingsForm);
  destroyWindow("destroy main window", m_mainForm, MainForm);
}

}  // namespace qv::ui
