/*
 * Names a per-process tape folder under a base folder, "tape-" followed by the current process id,
 * and clears such folders left by processes that are no longer running. removeLeftovers skips
 * names without the prefix, non-folders, links, names whose rest is not a whole number, the
 * current process and any process reported as running. It returns how many folders it removed.
 */
#include "tape_folder.h"

#include "tape_platform.h"

#include <charconv>
#include <string>
#include <system_error>

namespace qv::engine::tape {

namespace {

constexpr std::string_view kPrefix = "tape-";

}  // namespace

std::filesystem::path processFolder(const std::filesystem::path& base) {
  return base / (std::string(kPrefix) + std::to_string(currentProcessId()));
}

std::size_t removeLeftovers(const std::filesystem::path& base) {
  std::size_t removed = 0;
  std::error_code error;
  std::filesystem::directory_iterator entries(base, error);
  if (error) {
    return 0;
  }
  const std::uint64_t self = currentProcessId();
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // is_directory follows links, so links to folders are excluded separately.
    if (!name.starts_with(kPrefix) || !entry.is_directory(error) || entry.is_symlink(error)) {
      continue;
    }
    std::uint64_t pid = 0;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    const auto [end, parsed] = std::from_chars(first, last, pid);
    // For example, "tape-123" parses to 123; "tape-12x" leaves `end` short of `last`, and "tape-"
    // is empty, so both are skipped.
    if (parsed != std::errc() || end != last || first == last || pid == self || processRunning(pid)) {
      continue;
    }
    std::error_code removeError;
    // remove_all reports failure as -1 or through the error code; only a folder removed without
    // either is counted.
    if (std::filesystem::remove_all(entry.path(), removeError) != static_cast<std::uintmax_t>(-1) && !removeError) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace qv::engine::tape
