#pragma once
// The two file operations a recording needs from the system: a new file that did not exist, and a
// rename that never replaces. One implementation per platform (platform/recording_files_*.cpp).

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace qv::recording::files {

//! Opens `path` for writing only if no file has that name; nullptr and `error` otherwise.
std::FILE* createNew(const std::filesystem::path& path, std::string& error);

enum class Publish : std::uint8_t { Done, NameTaken, Failed };

//! Gives `from` the name `to` unless `to` exists (checked and done in one step by the system).
Publish renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

//! The local time of `time` (the C library's own is not safe on other threads).
std::tm localTime(std::time_t time);

}  // namespace qv::recording::files
