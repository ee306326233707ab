// Native FLAC: the "fLaC" block of metadata, then frames. A frame has no length field, so a frame
// is the bytes from one valid frame header to the next one whose CRC-16 over the frame matches.
#include "scanners.h"

#include <cstring>

namespace qv::recording {
namespace {

constexpr std::size_t kMaxMetadata = 16u << 20;
constexpr std::size_t kMaxFrame = 1u << 20;
// Headers that look valid inside one frame before it is given up: a true frame has few.
constexpr int kMaxCandidates = 16;
constexpr std::size_t kMaxFrameHeader = 16;

std::uint8_t crc8(const std::uint8_t* data, std::size_t size) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
  }
  return crc;
}

std::uint16_t crc16Update(std::uint16_t crc, std::uint8_t byte) {
  crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
  for (int bit = 0; bit < 8; ++bit) {
    crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// The size of the frame header at `p` with its CRC-8, or 0 when there is none (or too few bytes).
std::size_t frameHeaderSize(const std::uint8_t* p, std::size_t available) {
  if (available < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) {
    return 0;
  }
  const int blockCode = p[2] >> 4;
  const int rateCode = p[2] & 0x0F;
  const int channels = p[3] >> 4;
  const int sampleSize = (p[3] >> 1) & 7;
  if (blockCode == 0 || rateCode == 15 || channels > 10 || sampleSize == 3 || sampleSize == 7 || (p[3] & 1)) {
    return 0;
  }
  std::size_t at = 4;
  int extra = 0;  // continuation bytes of the UTF-8-like frame number
  if ((p[4] & 0x80) == 0) {
    extra = 0;
  } else if ((p[4] & 0xE0) == 0xC0) {
    extra = 1;
  } else if ((p[4] & 0xF0) == 0xE0) {
    extra = 2;
  } else if ((p[4] & 0xF8) == 0xF0) {
    extra = 3;
  } else if ((p[4] & 0xFC) == 0xF8) {
    extra = 4;
  } else if ((p[4] & 0xFE) == 0xFC) {
    extra = 5;
  } else if (p[4] == 0xFE) {
    extra = 6;
  } else {
    return 0;
  }
  at += 1 + static_cast<std::size_t>(extra);
  if (available < at + 5) {
    return 0;
  }
  for (int i = 0; i < extra; ++i) {
    if ((p[5 + i] & 0xC0) != 0x80) {
      return 0;
    }
  }
  at += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
  at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
  if (available < at + 1 || crc8(p, at) != p[at]) {
    return 0;
  }
  return at + 1;
}

class FlacScanner : public BoundaryScanner {
 public:
  explicit FlacScanner(std::uint64_t firstOffset) : BoundaryScanner(firstOffset) {}

 protected:
  void scan(bool atEnd) override {
    while (pendingSize() >= 4) {
      if (std::memcmp(pending(), "fLaC", 4) == 0) {
        const std::size_t size = metadataSize(atEnd);
        if (size == kNeedMore) {
          return;
        }
        if (size != 0) {
          clearStreamTotals(size);
          take(size, UnitKind::Header, true, true);
          continue;
        }
      }
      const std::size_t header = frameHeaderSize(pending(), pendingSize());
      if (header == 0) {
        if (pendingSize() < kMaxFrameHeader && !atEnd && pending()[0] == 0xFF) {
          return;
        }
        skip(1);
        continue;
      }
      if (!findFrameEnd(header, atEnd)) {
        return;
      }
    }
  }

 private:
  static constexpr std::size_t kNeedMore = static_cast<std::size_t>(-1);

  // The size of the "fLaC" block with every metadata block; 0 when malformed.
  std::size_t metadataSize(bool atEnd) const {
    std::size_t at = 4;
    for (;;) {
      if (pendingSize() < at + 4) {
        return atEnd ? 0 : kNeedMore;
      }
      const std::uint8_t* block = pending() + at;
      const std::size_t length = (static_cast<std::size_t>(block[1]) << 16) | (block[2] << 8) | block[3];
      at += 4 + length;
      if (at > kMaxMetadata) {
        return 0;
      }
      if (block[0] & 0x80) {
        return pendingSize() < at ? (atEnd ? 0 : kNeedMore) : at;
      }
    }
  }

  // A file holds part of the stream: its STREAMINFO must not claim the whole stream's length and
  // checksum ("unknown" is allowed for both).
  void clearStreamTotals(std::size_t size) {
    std::uint8_t* block = pendingMutable() + 4;
    if ((block[0] & 0x7F) == 0 && size >= 4 + 4 + 34) {
      std::uint8_t* info = block + 4;
      info[13] &= 0xF0;
      std::memset(info + 14, 0, 4);
      std::memset(info + 18, 0, 16);
    }
  }

  // From the frame header at the start of the pending bytes, looks for the frame's end. False
  // when more bytes are needed; the state is kept, so no byte is looked at twice.
  bool findFrameEnd(std::size_t headerSize, bool atEnd) {
    const std::uint8_t* p = pending();
    const std::size_t available = pendingSize();
    if (m_crcAt.empty()) {
      m_crcAt.push_back(0);
      m_next = headerSize + 1;
      m_candidates = 0;
      m_firstCandidate = 0;
    }
    for (; m_next <= available && m_next <= kMaxFrame; ++m_next) {
      while (m_crcAt.size() < m_next - 1) {
        m_crcAt.push_back(crc16Update(m_crcAt.back(), p[m_crcAt.size() - 1]));
      }
      if (m_next == available) {
        if (!atEnd) {
          return false;
        }
        if (frameChecks(p, m_next)) {
          return done(m_next, true);
        }
        break;
      }
      if (p[m_next] != 0xFF) {
        continue;
      }
      if (available - m_next < kMaxFrameHeader && !atEnd) {
        return false;
      }
      if (frameHeaderSize(p + m_next, available - m_next) == 0 || (p[m_next + 1] & 1) != (p[1] & 1)) {
        continue;
      }
      if (frameChecks(p, m_next)) {
        return done(m_next, true);
      }
      if (m_firstCandidate == 0) {
        m_firstCandidate = m_next;
      }
      if (++m_candidates > kMaxCandidates) {
        break;
      }
    }
    // No frame here: the bytes up to the first other header are junk.
    return done(m_firstCandidate != 0 ? m_firstCandidate : 1, false);
  }

  bool frameChecks(const std::uint8_t* p, std::size_t end) const {
    return end >= 2 && m_crcAt.size() >= end - 1 && m_crcAt[end - 2] == ((p[end - 2] << 8) | p[end - 1]);
  }

  bool done(std::size_t size, bool frame) {
    m_crcAt.clear();
    if (frame) {
      take(size, UnitKind::Audio, true);
    } else {
      skip(size);
    }
    return true;
  }

  std::vector<std::uint16_t> m_crcAt;  // CRC-16 of the frame's first i bytes
  std::size_t m_next = 0;              // the next place to look for the following header
  std::size_t m_firstCandidate = 0;
  int m_candidates = 0;
};

}  // namespace

std::unique_ptr<BoundaryScanner> makeFlacScanner(std::uint64_t firstOffset) {
  return std::make_unique<FlacScanner>(firstOffset);
}

}  // namespace qv::recording
