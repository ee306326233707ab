// Native FLAC: the "fLaC" block of metadata, then frames. A frame has no length field, so a frame
// is the bytes from one valid frame header to the next one whose CRC-16 over the frame matches.
#include "scanners.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

namespace qv::recording {
namespace {

constexpr std::size_t kMaxMetadata = 16u << 20;
constexpr std::size_t kMaxFrame = 1u << 20;
// Headers that look valid inside one frame before it is given up: a true frame has few.
constexpr std::size_t kMaxCandidates = 16;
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

// CRC-16 of FLAC frames (polynomial 0x8005, initial value 0): linear, so the CRC of any range
// follows from two prefix values, as for Ogg pages.
constexpr std::uint16_t kCrc16Polynomial = 0x8005;

std::array<std::uint16_t, 256> makeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i << 8;
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 0x8000) ? (value << 1) ^ kCrc16Polynomial : value << 1;
    }
    table[i] = static_cast<std::uint16_t>(value);
  }
  return table;
}

std::uint16_t crc16Update(std::uint16_t crc, std::uint8_t byte) {
  static const std::array<std::uint16_t, 256> table = makeCrc16Table();
  return static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ byte) & 0xFF]);
}

std::uint16_t crc16Multiply(std::uint16_t a, std::uint16_t b) {
  unsigned result = 0;
  for (int bit = 15; bit >= 0; --bit) {
    result = (result & 0x8000) ? ((result << 1) ^ kCrc16Polynomial) & 0xFFFF : (result << 1) & 0xFFFF;
    if ((b >> bit) & 1) {
      result ^= a;
    }
  }
  return static_cast<std::uint16_t>(result);
}

// The register `crc` after `zeroBytes` zero bytes.
std::uint16_t crc16Shift(std::uint16_t crc, std::uint64_t zeroBytes) {
  static const std::array<std::uint16_t, 64> powers = [] {
    std::array<std::uint16_t, 64> values{};
    values[0] = 0x100;  // x^8
    for (std::size_t j = 1; j < values.size(); ++j) {
      values[j] = crc16Multiply(values[j - 1], values[j - 1]);
    }
    return values;
  }();
  for (std::size_t j = 0; zeroBytes != 0; ++j, zeroBytes >>= 1) {
    if (zeroBytes & 1) {
      crc = crc16Multiply(crc, powers[j]);
    }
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
      if (frameHeaderSize(pending(), pendingSize()) == 0) {
        if (pendingSize() < kMaxFrameHeader && !atEnd && pending()[0] == 0xFF) {
          return;
        }
        skip(1);
        continue;
      }
      if (!findFrameEnd(atEnd)) {
        return;
      }
    }
  }

 private:
  static constexpr std::size_t kNeedMore = static_cast<std::size_t>(-1);

  // The size of the "fLaC" block with every metadata block; 0 when malformed. The blocks already
  // walked are remembered while more bytes come, so a feed costs only the blocks it completes.
  std::size_t metadataSize(bool atEnd) {
    if (m_metadataOffset != pendingOffset()) {
      m_metadataOffset = pendingOffset();
      m_metadataAt = 4;
    }
    for (;;) {
      if (pendingSize() < m_metadataAt + 4) {
        return atEnd ? 0 : kNeedMore;
      }
      const std::uint8_t* block = pending() + m_metadataAt;
      const std::size_t length = (static_cast<std::size_t>(block[1]) << 16) | (block[2] << 8) | block[3];
      if (m_metadataAt + 4 + length > kMaxMetadata) {
        return 0;
      }
      if (block[0] & 0x80) {
        const std::size_t end = m_metadataAt + 4 + length;
        return pendingSize() < end ? (atEnd ? 0 : kNeedMore) : end;
      }
      m_metadataAt += 4 + length;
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

  // From the frame header at the start of the pending bytes, looks for the frame's end: the first
  // of the next few frame headers before which the CRC-16 matches. Each byte is looked at once
  // for a header and once for the prefix CRC, so no input makes this slow. False when more bytes
  // are needed.
  bool findFrameEnd(bool atEnd) {
    const std::uint64_t begin = pendingOffset();
    const std::uint64_t available = begin + pendingSize();
    while (!m_candidates.empty() && m_candidates.front() <= begin) {
      m_candidates.pop_front();
    }
    if (m_frameOffset != begin) {
      m_frameOffset = begin;
      m_checked = 0;  // none of the candidates has been tried for this frame
    }
    m_scanned = std::max(m_scanned, begin + 1);
    const std::uint64_t limit = begin + kMaxFrame;
    while (m_candidates.size() < kMaxCandidates && m_scanned < available && m_scanned <= limit) {
      const std::size_t at = static_cast<std::size_t>(m_scanned - begin);
      if (pending()[at] == 0xFF) {
        if (available - m_scanned < kMaxFrameHeader && !atEnd) {
          break;  // the header may be cut: wait
        }
        if (frameHeaderSize(pending() + at, pendingSize() - at) != 0) {
          m_candidates.push_back(m_scanned);
        }
      }
      ++m_scanned;
    }
    const bool allSeen = m_candidates.size() >= kMaxCandidates || m_scanned > limit || atEnd;
    const std::uint8_t blocking = pending()[1] & 1;
    for (; m_checked < m_candidates.size(); ++m_checked) {
      const std::uint64_t candidate = m_candidates[m_checked];
      if (candidate > limit) {
        break;
      }
      const std::size_t size = static_cast<std::size_t>(candidate - begin);
      if ((pending()[size + 1] & 1) == blocking && crcMatches(size)) {
        take(size, UnitKind::Audio, true);
        return true;
      }
    }
    if (!allSeen) {
      return false;
    }
    if (atEnd && m_scanned >= available && pendingSize() <= kMaxFrame && crcMatches(pendingSize())) {
      take(pendingSize(), UnitKind::Audio, true);  // the last frame
      return true;
    }
    // No frame here: the bytes up to the next header are junk.
    skip(m_candidates.empty() ? 1 : static_cast<std::size_t>(m_candidates.front() - begin));
    return true;
  }

  // Whether the frame of `size` bytes at the start of the pending bytes ends with its CRC-16.
  bool crcMatches(std::size_t size) {
    if (size < 2) {
      return false;
    }
    const std::uint64_t begin = pendingOffset();
    const std::uint64_t end = begin + size - 2;
    if (m_prefix.empty() || begin - m_origin > 4 * kMaxFrame || m_origin + m_prefix.size() - 1 < begin) {
      m_origin = begin;
      m_prefix.assign(1, 0);
    }
    const std::uint8_t* base = pending();
    while (m_origin + m_prefix.size() - 1 < end) {
      const std::uint64_t at = m_origin + m_prefix.size() - 1;
      m_prefix.push_back(crc16Update(m_prefix.back(), base[at - begin]));
    }
    const std::uint16_t crc = m_prefix[end - m_origin] ^ crc16Shift(m_prefix[begin - m_origin], end - begin);
    return crc == ((base[size - 2] << 8) | base[size - 1]);
  }

  std::uint64_t m_metadataOffset = ~std::uint64_t{0};  // the "fLaC" block being walked
  std::size_t m_metadataAt = 0;                        // its next block header
  std::uint64_t m_frameOffset = ~std::uint64_t{0};     // the frame whose end is sought
  std::size_t m_checked = 0;                           // its candidates tried so far
  std::deque<std::uint64_t> m_candidates;              // stream offsets of frame headers after the current one
  std::uint64_t m_scanned = 0;                         // the next stream offset to look at for a header
  std::uint64_t m_origin = 0;
  std::vector<std::uint16_t> m_prefix;  // CRC-16 of the stream bytes [m_origin, m_origin + k)
};

}  // namespace

std::unique_ptr<BoundaryScanner> makeFlacScanner(std::uint64_t firstOffset) {
  return std::make_unique<FlacScanner>(firstOffset);
}

}  // namespace qv::recording
