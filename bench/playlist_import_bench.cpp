// Playlist files at 100,000 entries. Targets: an M3U imported and merged into a list of 100,000
// stations within 1 s of CPU; converting it to PLS (what `quorventale-cli convert` does) within 1 s.
#include "many_stations.h"
#include "playlist_export.h"
#include "playlist_opener.h"
#include "playlist_readers.h"
#include "recent_playlists.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using qv::bench::kStations;
using qv::bench::manyStations;

// Builds one M3U file in the temporary folder: a `#EXTINF:-1,<name>` line and a link line for each
// station of manyStations(), all with CRLF endings, under an `#EXTM3U` header.
struct Fixture {
  Fixture() : m3u(dir.filePath(QStringLiteral("big.m3u"))) {
    QByteArray text("#EXTM3U\r\n");
    for (const qv::stations::StationEntry& entry : manyStations()) {
      text += "#EXTINF:-1," + entry.Name.toUtf8() + "\r\n" + entry.Link.toUtf8() + "\r\n";
    }
    QFile out(m3u);
    if (out.open(QIODevice::WriteOnly)) {
      out.write(text);
    }
  }
  // `dir` must stay declared before `m3u`: members are built in declaration order, and the
  // constructor's initialiser already calls `dir.filePath`.
  QTemporaryDir dir;
  QString m3u;
};

// The function-local static builds the file once, at first use, and both benchmarks share it; the
// QTemporaryDir removes the folder when the program ends.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void ImportAndMerge(benchmark::State& state) {
  const QString file = fixture().m3u;
  // The file size in MiB: bytes divided by 1 << 20, that is 1,048,576.
  state.counters["file_MB"] = static_cast<double>(QFileInfo(file).size()) / (1 << 20);
  const std::vector<qv::stations::StationEntry> current = manyStations();
  qv::stations::StationList list;
  qv::playlists::RecentPlaylists recent;
  QString playlistPath;
  bool unsaved = false;
  // The callbacks answer without a user: the one returning a MergeAnswer always says Add, the one
  // returning a SaveAnswer always says No, and the others do nothing.
  qv::playlists::PlaylistOpener opener({list, recent, playlistPath, unsaved},
                                       {[] {},
                                        [] { return qv::playlists::MergeAnswer::Add; },
                                        [] { return qv::playlists::SaveAnswer::No; },
                                        [] {},
                                        [](const QString&) {},
                                        {}});
  for (auto _ : state) {
    // The list is reset to the same 100,000 stations outside the timing, so every timed round
    // merges into the same starting list.
    state.PauseTiming();
    list.replaceAll(current);
    state.ResumeTiming();
    opener.OpenPL(file);
    benchmark::DoNotOptimize(list.activeCount());
  }
  // After the last round the list must hold the current stations plus the imported ones, 2 ×
  // kStations; any other count marks the run as an error instead of a time.
  if (list.allStations().size() != 2 * static_cast<std::size_t>(kStations)) {
    state.SkipWithError("the merged list does not hold both lists");
  }
}
BENCHMARK(ImportAndMerge)->Unit(benchmark::kMillisecond);

void ConvertToPls(benchmark::State& state) {
  const QString out = fixture().dir.filePath(QStringLiteral("big.pls"));
  for (auto _ : state) {
    // The timed work includes reading and parsing the M3U in every round, not only writing the
    // PLS, which goes to big.pls in the same temporary folder.
    const qv::playlists::ReadResult read = qv::playlists::readPlaylistFile(fixture().m3u);
    benchmark::DoNotOptimize(qv::playlists::exportPlaylist(out, read.stations, false));
  }
}
BENCHMARK(ConvertToPls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
