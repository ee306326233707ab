#pragma once

// The command-line tool's lines on standard output: each with the time since launch, whole even
// when engine threads print at once.

#include <chrono>
#include <cstdio>
#include <mutex>

namespace qv::cli {

inline const std::chrono::steady_clock::time_point g_launch = std::chrono::steady_clock::now();
inline std::mutex g_printMutex;

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename... Args>
void say(const char* format, Args... args) {
  std::lock_guard lock(g_printMutex);
  std::printf("[%7.3f] ", secondsSince(g_launch));
  std::printf(format, args...);
  std::fflush(stdout);
}

}  // namespace qv::cli
