/*
 * Sends errors to the "qv.errors" log and, once one is installed, to the presenter. Exceptions are
 * turned into their messages first.
 */
#include "error_report.h"

#include <QLoggingCategory>

#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcErrors, "qv.errors")

namespace qv {
namespace {

ErrorPresenter& presenter() {
  // The presenter is empty until setErrorPresenter() installs one, so showError only logs before
  // that.
  static ErrorPresenter current;
  return current;
}

}  // namespace

void showError(const QString& message) {
  qCWarning(lcErrors).noquote() << message;
  if (presenter()) {
    presenter()(message);
  }
}

void showErrorsOnce(const QStringList& messages) {
  // `told` lives for the whole program, so a message is shown at most once across all calls. For
  // example, {"a","a",""} then {"a","b"} shows "a" and later only "b".
  static QStringList told;
  QStringList fresh;
  for (const QString& message : messages) {
    if (!message.isEmpty() && !told.contains(message) && !fresh.contains(message)) {
      fresh.append(message);
    }
  }
  if (!fresh.isEmpty()) {
    told.append(fresh);
    showError(fresh.join(QLatin1Char('\n')));
  }
}

ErrorPresenter setErrorPresenter(ErrorPresenter next) {
  return std::exchange(presenter(), std::move(next));
}

void showCurrentException() {
  try {
    // Rethrowing the exception being handled lets its type be matched; outside a catch block this
    // would call std::terminate.
    throw;
  } catch (const std::exception& error) {
    showError(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    showError(QStringLiteral("Unknown error"));
  }
}

bool runGuarded(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (...) {
    showCurrentException();
  }
  return false;
}

}  // namespace qv
