/*
 * Runs a named group's read steps in order, stopping at the first that fails or throws, then calls
 * the fallback once; returns whether every step succeeded.
 */
#include "read_group.h"

#include "log/lifecycle_log.h"

namespace qv::settings {

bool readGroup(const char* groupName, std::initializer_list<ReadStep> steps, const std::function<void()>& fallback) {
  logStage(groupName);
  bool complete = true;
  try {
    for (const ReadStep& step : steps) {
      if (!step()) {
        complete = false;
        break;
      }
    }
  } catch (...) {
    complete = false;
  }
  if (!complete) {
    qCDebug(lcLifecycle).noquote() << groupName << "fallback";
    fallback();
  }
  return complete;
}

}  // namespace qv::settings
