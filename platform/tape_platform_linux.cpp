/*
 * Provides the POSIX helpers for the tape file and for telling whether a process still runs.
 */
#include "tape_platform.h"

#include <sys/types.h>

#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace qv::engine::tape {

std::FILE* openTapeFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool seekTapeFile(std::FILE* file, std::uint64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::uint64_t currentProcessId() {
  return static_cast<std::uint64_t>(getpid());
}

bool processRunning(std::uint64_t pid) {
  // An id of 0 would address the caller's own process group.
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT32_MAX)) {
    return false;
  }
  // Signal 0 sends nothing. EPERM means the process exists but may not be signalled.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace qv::engine::tape
