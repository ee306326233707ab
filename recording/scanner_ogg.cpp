// Ogg pages, each checked by its CRC. The pages that carry a logical stream's header packets are
// headers; a file may start at a stream's first page or at a page that begins with a whole packet.
#include "ogg_crc.h"
#include "scanners.h"

#include <cstring>
#include <unordered_map>

namespace qv::recording {
namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::size_t kMaxPage = kPageHeader + 255 + 255 * 255;
// Logical streams whose headers are still being read; more at once is not a radio station.
constexpr std::size_t kMaxOpenStreams = 16;

std::uint32_t readLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// How many header packets a logical stream starts with, from its first packet.
int headerPackets(const std::uint8_t* packet, std::size_t size) {
  if (size >= 7 && packet[0] == 0x01 && std::memcmp(packet + 1, "vorbis", 6) == 0) {
    return 3;
  }
  if (size >= 8 && std::memcmp(packet, "OpusHead", 8) == 0) {
    return 2;
  }
  if (size >= 9 && packet[0] == 0x7F && std::memcmp(packet + 1, "FLAC", 4) == 0) {
    return 1 + ((packet[7] << 8) | packet[8]);
  }
  return 1;
}

class OggScanner : public BoundaryScanner {
 public:
  explicit OggScanner(std::uint64_t firstOffset) : BoundaryScanner(firstOffset), m_origin(firstOffset) {}

 protected:
  void scan(bool atEnd) override {
    (void)atEnd;  // a page is whole or it is not: the end changes nothing
    while (pendingSize() >= kPageHeader) {
      const std::uint8_t* p = pending();
      if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0 || (p[5] & ~0x07) != 0) {
        skip(1);
        continue;
      }
      const std::size_t segments = p[26];
      if (pendingSize() < kPageHeader + segments) {
        return;
      }
      // The size of a page that is still coming is kept, not summed again at every feed.
      if (m_sizedOffset != pendingOffset()) {
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
          body += p[kPageHeader + i];
        }
        m_sizedOffset = pendingOffset();
        m_size = kPageHeader + segments + body;
      }
      const std::size_t size = m_size;
      if (pendingSize() < size) {
        return;
      }
      if (!crcMatches(size)) {
        skip(1);
        continue;
      }
      classify(p, segments, size);
    }
  }

 private:
  // The page's CRC from prefix values, so that candidates which fail cost no more than those
  // that pass: CRC(range) = P[end] ^ shift(P[begin], length), and the stored CRC's own bytes are
  // taken out the same way.
  bool crcMatches(std::size_t size) {
    const std::uint64_t begin = pendingOffset();
    extendPrefix(begin + size);
    const std::uint32_t atBegin = m_prefix[begin - m_origin];
    const std::uint32_t atEnd = m_prefix[begin + size - m_origin];
    // One long shift for both terms: P[begin] moved past the 26 bytes before the stored CRC and
    // the stored CRC's own bytes (as if the rest were zeros), then both on to the page's end.
    static constexpr std::uint8_t kZeros[26] = {};
    const std::uint8_t* stored = pending() + 22;
    const std::uint32_t head = oggCrcUpdate(atBegin, kZeros, 26) ^ oggCrcUpdate(0, stored, 4);
    const std::uint32_t crc = atEnd ^ oggCrcShift(head, size - 26);
    return crc == readLe32(stored);
  }

  // m_prefix[k] is the CRC of the stream bytes [m_origin, m_origin + k).
  void extendPrefix(std::uint64_t end) {
    const std::uint64_t begin = pendingOffset();
    // The bytes before `begin` are reported: start again from there now and then, and whenever
    // junk was skipped past the values known.
    if (m_prefix.empty() || begin - m_origin > 4 * kMaxPage || m_origin + m_prefix.size() - 1 < begin) {
      m_origin = begin;
      m_prefix.assign(1, 0);
    }
    const std::uint8_t* base = pending();
    while (m_origin + m_prefix.size() - 1 < end) {
      const std::uint64_t at = m_origin + m_prefix.size() - 1;
      m_prefix.push_back(oggCrcUpdate(m_prefix.back(), base + (at - begin), 1));
    }
  }

  void classify(const std::uint8_t* p, std::size_t segments, std::size_t size) {
    const bool continued = (p[5] & 0x01) != 0;
    const bool firstPage = (p[5] & 0x02) != 0;
    const std::uint32_t serial = readLe32(p + 14);
    if (firstPage) {
      if (m_headersLeft.size() >= kMaxOpenStreams) {
        m_headersLeft.clear();
      }
      std::size_t firstPacket = 0;
      while (firstPacket < segments && p[kPageHeader + firstPacket] == 255) {
        ++firstPacket;
      }
      const std::size_t packetSize = 255 * firstPacket + (firstPacket < segments ? p[kPageHeader + firstPacket] : 0);
      m_headersLeft[serial] = headerPackets(p + kPageHeader + segments, packetSize);
    }
    const auto left = m_headersLeft.find(serial);
    if (left == m_headersLeft.end()) {
      take(size, UnitKind::Audio, !continued, false, serial);
      return;
    }
    for (std::size_t i = 0; i < segments; ++i) {
      if (p[kPageHeader + i] < 255) {
        --left->second;
      }
    }
    if (left->second <= 0) {
      m_headersLeft.erase(left);
    }
    take(size, UnitKind::Header, firstPage, firstPage, serial);
  }

  std::uint64_t m_sizedOffset = ~std::uint64_t{0};  // the page whose size m_size is
  std::size_t m_size = 0;
  std::unordered_map<std::uint32_t, int> m_headersLeft;
  std::uint64_t m_origin;
  std::vector<std::uint32_t> m_prefix;
};

}  // namespace

std::unique_ptr<BoundaryScanner> makeOggScanner(std::uint64_t firstOffset) {
  return std::make_unique<OggScanner>(firstOffset);
}

}  // namespace qv::recording
