// The tape's cost: what the decoder thread pays to hand its bytes over (a copy into the queue),
// and what the writer thread pays per second of a 320 kbit/s station (40 KB) to put them on disk,
// segments rotated and dropped at a small bound so that the dropping is measured too.

#include "tape.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace tape = qv::engine::tape;

std::filesystem::path scratchFolder(const char* name) {
  std::error_code error;
  return std::filesystem::temp_directory_path(error) / (std::string("qv-tape-bench-") + name);
}

// Argument: bytes a read of the decoder hands over (its I/O buffer is 8 KiB; a station sends less).
void BM_TapeAppend(benchmark::State& state) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  tape::TapeLimits limits;
  limits.maxBytes = 4 * 1024 * 1024;
  auto made = tape::Tape::create(scratchFolder("append"), limits, {});
  const std::vector<std::uint8_t> bytes(chunk, 0x5A);
  // The writer is let catch up (untimed) after every 64 KiB, its wake-up mark, so that every append
  // measured is a copy into the queue, never a drop of a full one.
  const std::size_t perRound = 64 * 1024 / chunk;
  std::size_t inRound = 0;
  for (auto _ : state) {
    made->append(bytes.data(), bytes.size());
    if (++inRound == perRound) {
      state.PauseTiming();
      made->waitWritten(std::chrono::seconds(5));
      inRound = 0;
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk));
  made->close();
}
BENCHMARK(BM_TapeAppend)->Arg(1024)->Arg(8192);

// One second of a 320 kbit/s station through the whole tape, to disk, in the decoder's 8 KiB reads;
// a 1 MiB bound rotates and drops a segment every few seconds of it.
void BM_TapeSecondToDisk(benchmark::State& state) {
  constexpr std::size_t kSecond = 40000;
  constexpr std::size_t kRead = 8192;
  tape::TapeLimits limits;
  limits.maxBytes = 1024 * 1024;
  auto made = tape::Tape::create(scratchFolder("disk"), limits, {});
  const std::vector<std::uint8_t> bytes(kRead, 0x5A);
  std::int64_t second = 0;
  for (auto _ : state) {
    for (std::size_t done = 0; done < kSecond; done += kRead) {
      made->append(bytes.data(), std::min(kRead, kSecond - done));
    }
    made->markTime(made->appendedBytes(), ++second * 1000);
    made->waitWritten(std::chrono::seconds(5));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSecond));
  made->close();
}
// The writer wakes every second or at 64 KiB: real time says how long a second waits to be on
// disk, CPU time (both threads) what it costs.
BENCHMARK(BM_TapeSecondToDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
