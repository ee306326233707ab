// How soon timeshift sounds: the time from the command (play after a pause, a jump back) to the
// first audio pass that mixes the stream, at the real output pace of SDL's dummy driver.
//   qv_bench_timeshift URL [ROUNDS]   (a station on the local stream server, e.g. /icy/steps.mp3)

#include "engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace engine = qv::engine;
using Clock = std::chrono::steady_clock;

//! Milliseconds until the stream is heard (its level is told), at most 2 s.
double untilHeard(engine::Handle stream) {
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(2)) {
    const std::uint32_t level = engine::channelGetLevel(stream);
    if (level != UINT32_MAX && level != 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: qv_bench_timeshift URL [ROUNDS]\n", stderr);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv-timeshift-bench";
  std::filesystem::create_directories(folder);
  if (!engine::init(-1, 44100) || !engine::setTapeConfig({folder.string(), 30, 0})) {
    std::fputs("cannot set up the engine\n", stderr);
    return 1;
  }
  std::vector<double> resumes;
  std::vector<double> jumps;
  for (int round = 0; round < rounds; ++round) {
    const engine::Handle stream = engine::streamCreateUrl(argv[1], 0, nullptr, nullptr);
    if (!stream || !engine::channelPlay(stream)) {
      std::fprintf(stderr, "cannot play %s\n", argv[1]);
      return 1;
    }
    untilHeard(stream);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    engine::channelPause(stream);
    std::this_thread::sleep_for(std::chrono::seconds(12));
    engine::channelPlay(stream);
    resumes.push_back(untilHeard(stream));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto jumped = Clock::now();
    engine::channelSeek(stream, -10.0);
    const double call = std::chrono::duration<double, std::milli>(Clock::now() - jumped).count();
    jumps.push_back(call + untilHeard(stream));
    std::printf("round %d: resume %.1f ms, back 10 s %.1f ms (the call %.1f ms)\n", round + 1, resumes.back(),
                jumps.back(), call);
    engine::streamFree(stream);
  }
  std::printf("median: resume %.1f ms, back 10 s %.1f ms\n", median(resumes), median(jumps));
  engine::release();
  std::filesystem::remove_all(folder);
  return 0;
}
