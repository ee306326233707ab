#pragma once

// What the tape needs of the system, one file per platform (platform/tape_platform_*.cpp).

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace qv::engine::tape {

//! fopen for a path of any characters; null with errno set on failure.
std::FILE* openTapeFile(const std::filesystem::path& path, const char* mode);
//! Moves the file position to `offset` from its start; false on failure.
bool seekTapeFile(std::FILE* file, std::uint64_t offset);
std::uint64_t currentProcessId();
//! Whether a process of that id runs now (one we may not signal counts as running).
bool processRunning(std::uint64_t pid);

}  // namespace qv::engine::tape
