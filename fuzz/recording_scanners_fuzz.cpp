// The recording's scanners and header collector on arbitrary stream bytes: the first byte chooses
// the container, the second how the rest is split into chunks, as the network splits it.
#include "boundary_scanner.h"
#include "header_collector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Seen {
  std::uint64_t offset;
  std::size_t size;
  qv::recording::UnitKind kind;
  bool cutAllowed;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> scan(qv::recording::Container container, const std::uint8_t* data, std::size_t size,
                       std::size_t chunk) {
  std::vector<Seen> units;
  qv::recording::HeaderCollector headers(container);
  const qv::recording::UnitSink sink = [&](const qv::recording::Unit& unit) {
    headers.add(unit);
    // Junk is reported as it is known, so chunks may split a run of it: compare runs.
    if (unit.kind == qv::recording::UnitKind::Junk && !units.empty() && units.back().kind == unit.kind) {
      units.back().size += unit.size;
      return;
    }
    units.push_back({unit.offset, unit.size, unit.kind, unit.cutAllowed});
  };
  const auto scanner = qv::recording::BoundaryScanner::create(container, 1000);
  for (std::size_t at = 0; at < size; at += chunk) {
    scanner->feed(data + at, size - at < chunk ? size - at : chunk, sink);
  }
  scanner->finish(sink);
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  constexpr qv::recording::Container kContainers[] = {
      qv::recording::Container::Mp3,       qv::recording::Container::Adts,    qv::recording::Container::MpegTs,
      qv::recording::Container::OggVorbis, qv::recording::Container::OggOpus, qv::recording::Container::Flac};
  const qv::recording::Container container = kContainers[data[0] % 6];
  const std::size_t chunk = 1 + data[1] % 64 * 97;
  data += 2;
  size -= 2;
  const std::vector<Seen> units = scan(container, data, size, chunk);
  // Every byte comes out once, in order, in units that are not empty.
  std::uint64_t next = 1000;
  for (const Seen& unit : units) {
    if (unit.offset != next || unit.size == 0 || (unit.kind == qv::recording::UnitKind::Junk && unit.cutAllowed)) {
      __builtin_trap();
    }
    next += unit.size;
  }
  if (next != 1000 + size) {
    __builtin_trap();
  }
  // The chunks change nothing.
  if (scan(container, data, size, size == 0 ? 1 : size) != units) {
    __builtin_trap();
  }
  return 0;
}
