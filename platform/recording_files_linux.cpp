#include "recording_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv::recording::files {
namespace {

std::string errorText(int code) {
  return std::error_code(code, std::generic_category()).message();
}

}  // namespace

std::FILE* createNew(const std::filesystem::path& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errorText(errno);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    error = errorText(errno);
    ::close(fd);
    ::unlink(path.c_str());
  }
  return file;
}

Publish renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Publish::Done;
  }
  if (errno == EEXIST) {
    return Publish::NameTaken;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    error = errorText(errno);
    return Publish::Failed;
  }
  // A file system without the flag: a hard link is made only if the name is free, too.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return Publish::Done;
  }
  if (errno == EEXIST) {
    return Publish::NameTaken;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
    error = errorText(errno);
    return Publish::Failed;
  }
  // Nor hard links (FAT on a memory stick): the name is taken with a new empty file of our own,
  // which the rename then replaces; another's file of that name is never touched.
  const int placeholder = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (placeholder < 0) {
    if (errno == EEXIST) {
      return Publish::NameTaken;
    }
    error = errorText(errno);
    return Publish::Failed;
  }
  ::close(placeholder);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = errorText(errno);
    ::unlink(to.c_str());
    return Publish::Failed;
  }
  return Publish::Done;
}

std::tm localTime(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  return local;
}

}  // namespace qv::recording::files
