/*
 * Gives the user's data folder from the APPDATA variable; the config folder is empty here.
 */
#include "files/user_folders.h"

#include <QDir>

namespace qv::paths {

QString userDataHome() {
  // The variable's backslashes become forward slashes.
  return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
}

QString userConfigHome() {
  return {};
}

}  // namespace qv::paths
