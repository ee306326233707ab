#include "header_collector.h"

namespace qv::recording {
namespace {

// A station's header pages are a few kilobytes; a stream that claims more is not kept whole.
constexpr std::size_t kMaxHeaderPages = 64;

}  // namespace

void HeaderCollector::add(const Unit& unit) {
  if (unit.kind != UnitKind::Header) {
    return;
  }
  std::vector<std::uint8_t> bytes(unit.data, unit.data + unit.size);
  switch (m_container) {
    case Container::OggVorbis:
    case Container::OggOpus:
      if (unit.startsStream) {
        m_pages.clear();
        m_serial = unit.serial;
      } else if (unit.serial != m_serial || m_pages.size() >= kMaxHeaderPages) {
        return;  // another logical stream's headers, or more than any codec needs
      }
      m_pages.push_back(std::move(bytes));
      return;
    case Container::MpegTs:
      // The newest PAT (PID 0) first, then the newest PMT.
      // A new PAT keeps the PMT it came with: a file that starts between the two still gets one.
      if (unit.serial == 0) {
        if (m_pages.empty()) {
          m_pages.push_back(std::move(bytes));
        } else {
          m_pages[0] = std::move(bytes);
        }
      } else if (!m_pages.empty()) {
        m_pages.resize(2);
        m_pages[1] = std::move(bytes);
      }
      return;
    case Container::Flac:
      m_pages.assign(1, std::move(bytes));
      return;
    case Container::Mp3:
    case Container::Adts:
    case Container::Unknown:
      return;
  }
}

}  // namespace qv::recording
