// Scanners of the streams whose frames or packets say their own size: MPEG audio, ADTS, MPEG-TS.
#include "frame_headers.h"
#include "scanners.h"

#include <optional>

namespace qv::recording {
namespace {

// An ID3v2 tag in mid-stream is junk to the audio; one larger than this is taken as noise.
constexpr std::size_t kMaxId3Tag = 1 << 20;

// MPEG audio and ADTS: a frame counts when the next header, of the same kind, follows it (at the
// end of the stream, when it fits).
class FrameScanner : public BoundaryScanner {
 public:
  using Parse = std::optional<FrameHeader> (*)(const std::uint8_t*);
  FrameScanner(std::uint64_t firstOffset, Parse parse, std::size_t headerSize)
      : BoundaryScanner(firstOffset), m_parse(parse), m_headerSize(headerSize) {}

 protected:
  void scan(bool atEnd) override {
    while (pendingSize() >= m_headerSize) {
      const std::uint8_t* p = pending();
      const std::size_t available = pendingSize();
      if (available >= 10 && p[0] == 'I') {
        if (const auto tag = id3v2TagSize(p); tag && *tag <= kMaxId3Tag) {
          if (available < *tag) {
            if (!atEnd) {
              return;
            }
          } else {
            skip(*tag);
            continue;
          }
        }
      } else if (p[0] == 'I' && !atEnd) {
        return;  // might be an ID3 tag: wait for its header
      }
      const auto header = m_parse(p);
      if (!header) {
        skip(1);
        continue;
      }
      if (available < header->frameSize + m_headerSize) {
        if (!atEnd) {
          return;
        }
        if (available >= header->frameSize) {
          takeFrame(p, header->frameSize);
        } else {
          skip(1);
        }
        continue;
      }
      const std::uint8_t* next = p + header->frameSize;
      const auto following = m_parse(next);
      // A tag may follow the last frame: ID3v2, or the 128 bytes of ID3v1 at a file's end.
      const bool tagFollows =
          (next[0] == 'I' && next[1] == 'D' && next[2] == '3') || (next[0] == 'T' && next[1] == 'A' && next[2] == 'G');
      if ((following && following->kind == header->kind) || tagFollows) {
        takeFrame(p, header->frameSize);
      } else {
        skip(1);
      }
    }
  }

 private:
  void takeFrame(const std::uint8_t* p, std::size_t size) {
    // An encoder's Info frame describes the stream it began; a file holding part of it must not
    // claim that length, so it goes with the junk (it holds no sound).
    if (m_parse == &parseMpegAudioHeader && isMpegInfoFrame(p, size)) {
      skip(size);
    } else {
      take(size, UnitKind::Audio, true);
    }
  }

  Parse m_parse;
  std::size_t m_headerSize;
};

constexpr std::size_t kTsPacket = 188;

// MPEG-TS: 188-byte packets, each confirmed by the sync byte of the next. The PAT and the PMT are
// headers; a file may start where a PES packet of the audio begins.
class TsScanner : public BoundaryScanner {
 public:
  explicit TsScanner(std::uint64_t firstOffset) : BoundaryScanner(firstOffset) {}

 protected:
  void scan(bool atEnd) override {
    while (pendingSize() >= kTsPacket) {
      const std::uint8_t* p = pending();
      if (p[0] != 0x47) {
        skip(1);
        continue;
      }
      if (pendingSize() < kTsPacket + 1) {
        if (!atEnd) {
          return;
        }
      } else if (p[kTsPacket] != 0x47) {
        skip(1);
        continue;
      }
      classify(p);
    }
  }

 private:
  void classify(const std::uint8_t* p) {
    const bool unitStart = (p[1] & 0x40) != 0;
    const int pid = ((p[1] & 0x1F) << 8) | p[2];
    const int adaptation = (p[3] >> 4) & 3;
    std::size_t payload = 4;
    if (adaptation & 2) {
      payload += 1 + static_cast<std::size_t>(p[4]);
    }
    const bool hasPayload = (adaptation & 1) && payload < kTsPacket;
    if (pid == 0) {
      if (unitStart && hasPayload) {
        readPat(p, payload);
      }
      take(kTsPacket, UnitKind::Header, false, false, 0);
    } else if (m_pmtPid >= 0 && pid == m_pmtPid) {
      if (unitStart && hasPayload) {
        readPmt(p, payload);
      }
      take(kTsPacket, UnitKind::Header, false, false, static_cast<std::uint32_t>(pid));
    } else {
      const bool cut = m_audioPid >= 0 && pid == m_audioPid && unitStart;
      take(kTsPacket, UnitKind::Audio, cut, false, static_cast<std::uint32_t>(pid));
    }
  }

  // The section after the pointer field, bounded by the packet: [begin, end) of its body.
  static bool section(const std::uint8_t* p, std::size_t payload, int tableId, std::size_t& begin, std::size_t& end) {
    const std::size_t start = payload + 1 + p[payload];
    if (start + 3 > kTsPacket || p[start] != tableId) {
      return false;
    }
    const std::size_t length = (static_cast<std::size_t>(p[start + 1] & 0x0F) << 8) | p[start + 2];
    begin = start + 3;
    end = begin + length;
    if (length < 4 || end > kTsPacket) {
      return false;
    }
    end -= 4;  // the CRC
    return true;
  }

  void readPat(const std::uint8_t* p, std::size_t payload) {
    std::size_t begin = 0;
    std::size_t end = 0;
    if (!section(p, payload, 0x00, begin, end)) {
      return;
    }
    for (std::size_t at = begin + 5; at + 4 <= end; at += 4) {
      const int program = (p[at] << 8) | p[at + 1];
      if (program != 0) {
        m_pmtPid = ((p[at + 2] & 0x1F) << 8) | p[at + 3];
        return;
      }
    }
  }

  void readPmt(const std::uint8_t* p, std::size_t payload) {
    std::size_t begin = 0;
    std::size_t end = 0;
    if (!section(p, payload, 0x02, begin, end) || begin + 9 > end) {
      return;
    }
    const std::size_t programInfo = (static_cast<std::size_t>(p[begin + 7] & 0x0F) << 8) | p[begin + 8];
    for (std::size_t at = begin + 9 + programInfo; at + 5 <= end;) {
      const int type = p[at];
      const int pid = ((p[at + 1] & 0x1F) << 8) | p[at + 2];
      const std::size_t info = (static_cast<std::size_t>(p[at + 3] & 0x0F) << 8) | p[at + 4];
      // MPEG audio, AAC in ADTS or LATM, AC-3.
      if (type == 0x03 || type == 0x04 || type == 0x0F || type == 0x11 || type == 0x81) {
        m_audioPid = pid;
        return;
      }
      at += 5 + info;
    }
  }

  int m_pmtPid = -1;
  int m_audioPid = -1;
};

}  // namespace

std::unique_ptr<BoundaryScanner> makeMp3Scanner(std::uint64_t firstOffset) {
  return std::make_unique<FrameScanner>(firstOffset, &parseMpegAudioHeader, 4);
}

std::unique_ptr<BoundaryScanner> makeAdtsScanner(std::uint64_t firstOffset) {
  return std::make_unique<FrameScanner>(firstOffset, &parseAdtsHeader, 7);
}

std::unique_ptr<BoundaryScanner> makeTsScanner(std::uint64_t firstOffset) {
  return std::make_unique<TsScanner>(firstOffset);
}

}  // namespace qv::recording
