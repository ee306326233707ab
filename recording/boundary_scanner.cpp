/*
 * Holds the buffering that the container scanners share: feed appends bytes and runs the
 * subclass's scan, which reports units through take and junk through skip. Junk adds up in m_junk.
 * flushJunk reports it as one unit before the next taken unit and at the end of each feed or
 * finish, so the bytes come out in stream order.
 */
#include "boundary_scanner.h"

#include "scanners.h"

namespace qv::recording {

std::unique_ptr<BoundaryScanner> BoundaryScanner::create(Container container, std::uint64_t firstOffset) {
  switch (container) {
    case Container::Mp3:
      return makeMp3Scanner(firstOffset);
    case Container::Adts:
      return makeAdtsScanner(firstOffset);
    case Container::MpegTs:
      return makeTsScanner(firstOffset);
    case Container::OggVorbis:
    case Container::OggOpus:
      return makeOggScanner(firstOffset);
    case Container::Flac:
      return makeFlacScanner(firstOffset);
    case Container::Unknown:
      break;
  }
  return nullptr;
}

// Dropping bytes here is possible because feed and finish both flush junk before they return, so
// no unreported byte lies before m_read when the next feed begins.
void BoundaryScanner::feed(const std::uint8_t* data, std::size_t size, const UnitSink& sink) {
  if (size == 0) {
    return;
  }
  // Reported bytes are dropped once they are most of the buffer, so a feed costs its own size.
  if (m_read > 0 && m_read >= m_buffer.size() / 2) {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_read));
    m_read = 0;
  }
  m_buffer.insert(m_buffer.end(), data, data + size);
  m_fedEnd += size;
  m_sink = &sink;
  scan(false);
  flushJunk();
  m_sink = nullptr;
}

// The scanner gets one last pass with atEnd set. Any bytes it leaves are reported as junk, and the
// buffer is emptied for reuse.
void BoundaryScanner::finish(const UnitSink& sink) {
  m_sink = &sink;
  scan(true);
  // Whatever is left could not be completed into a unit.
  skip(pendingSize());
  flushJunk();
  m_sink = nullptr;
  m_buffer.clear();
  m_read = 0;
}

void BoundaryScanner::take(std::size_t size, UnitKind kind, bool cutAllowed, bool startsStream, std::uint32_t serial) {
  flushJunk();
  Unit unit;
  unit.offset = m_offset;
  unit.data = m_buffer.data() + m_read;
  unit.size = size;
  unit.kind = kind;
  unit.cutAllowed = cutAllowed;
  unit.startsStream = startsStream;
  unit.serial = serial;
  m_read += size;
  m_offset += size;
  (*m_sink)(unit);
}

void BoundaryScanner::skip(std::size_t size) {
  m_read += size;
  m_offset += size;
  m_junk += size;
}

void BoundaryScanner::flushJunk() {
  if (m_junk == 0) {
    return;
  }
  Unit unit;
  unit.offset = m_offset - m_junk;
  unit.data = m_buffer.data() + m_read - m_junk;
  unit.size = m_junk;
  unit.kind = UnitKind::Junk;
  m_junk = 0;
  (*m_sink)(unit);
}

}  // namespace qv::recording
