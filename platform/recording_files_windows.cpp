/*
 * Does the Windows file steps of recording: creating a file only when its name is free, moving a
 * finished file to a name that must be free, and breaking a time into local calendar fields.
 */
#include "recording_files.h"

#include <windows.h>

#include <cerrno>
#include <system_error>

namespace qv::recording::files {

std::FILE* createNew(const std::filesystem::path& path, std::string& error) {
  // "x": fails when the file exists.
  std::FILE* file = ::_wfopen(path.c_str(), L"wbx");
  if (file == nullptr) {
    error = std::error_code(errno, std::generic_category()).message();
  }
  return file;
}

Publish renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return Publish::Done;
  }
  const DWORD code = ::GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
    return Publish::NameTaken;
  }
  // GetLastError codes need the system category, while createNew's errno uses the generic one.
  error = std::error_code(static_cast<int>(code), std::system_category()).message();
  return Publish::Failed;
}

std::tm localTime(std::time_t time) {
  // localtime_s takes the result first, the reverse of POSIX localtime_r.
  std::tm local{};
  ::localtime_s(&local, &time);
  return local;
}

}  // namespace qv::recording::files
