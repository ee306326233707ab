/*
 * Reads the fixed fields of MPEG audio, ADTS and FLAC frame headers and of ID3v2 tags straight
 * from raw bytes, giving the sizes a scanner needs to step from one frame to the next. Except for
 * flacFrameSamples, none of these functions checks a length: the caller must have the header's
 * bytes at `p`, and for isMpegInfoFrame the whole frame. The `kind` byte packs the fields that
 * should stay fixed within one stream, so a scanner can compare one frame's kind with the next
 * frame's.
 */
#include "frame_headers.h"

namespace qv::recording {
namespace {

// kbit/s by [MPEG-1 or not][layer - 1][index]; index 0 (free format) and 15 are refused.
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

}  // namespace

std::optional<FrameHeader> parseMpegAudioHeader(const std::uint8_t* p) {
  // Frame sync: all 8 bits of the first byte and the top 3 bits of the second must be set.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) {
    return std::nullopt;
  }
  const int versionBits = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  const int layerBits = (p[1] >> 1) & 3;    // 3: I, 2: II, 1: III
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  // Refuses the reserved version (1), the reserved layer (0), free-format and invalid bitrate
  // indexes, the reserved sample-rate index and the reserved emphasis value 2 in the last byte.
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
      (p[3] & 3) == 2) {
    return std::nullopt;
  }
  const bool mpeg1 = versionBits == 3;
  const int layer = 4 - layerBits;
  const long bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000L;
  // MPEG-2 halves and MPEG-2.5 quarters the MPEG-1 rate, so for example index 0 gives 44100, 22050
  // or 11025.
  const long rate = kSampleRates[rateIndex] >> (versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2);
  const long padding = (p[2] >> 1) & 1;
  long size = 0;
  if (layer == 1) {
    size = (12 * bitrate / rate + padding) * 4;
  } else if (layer == 3 && !mpeg1) {
    size = 72 * bitrate / rate + padding;
  } else {
    size = 144 * bitrate / rate + padding;
  }
  FrameHeader header;
  header.frameSize = static_cast<std::size_t>(size);
  // Bitrate and padding are left out of kind because they may change from frame to frame in a VBR
  // stream.
  header.kind = static_cast<std::uint8_t>((versionBits << 4) | (layerBits << 2) | rateIndex);
  return header;
}

bool isMpegInfoFrame(const std::uint8_t* p, std::size_t frameSize) {
  const int versionBits = (p[1] >> 3) & 3;
  const int layerBits = (p[1] >> 1) & 3;
  if (layerBits != 1) {
    return false;  // layer III only
  }
  // Channel mode 3 is single channel, which has shorter side information.
  const bool mono = (p[3] >> 6) == 3;
  // The tag follows the side information, whose size depends on the version and the channels.
  const std::size_t sideInfo = versionBits == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  // When the protection bit is 0, a 2-byte CRC follows the 4-byte header. An MPEG-1 stereo frame
  // without a CRC puts the tag at 4 + 0 + 32 = 36, the same fixed offset at which VBRI is checked.
  const std::size_t at = 4 + ((p[1] & 1) ? 0 : 2) + sideInfo;
  const auto tagAt = [&](std::size_t offset, const char* tag) {
    return offset + 4 <= frameSize && p[offset] == tag[0] && p[offset + 1] == tag[1] && p[offset + 2] == tag[2] &&
           p[offset + 3] == tag[3];
  };
  return tagAt(at, "Xing") || tagAt(at, "Info") || tagAt(36, "VBRI");
}

std::optional<FrameHeader> parseAdtsHeader(const std::uint8_t* p) {
  // The mask 0xF6 checks the 12 sync bits and the two layer bits, which must be 0. It lets the
  // MPEG version bit (bit 3) and the protection-absent bit (bit 0) vary.
  if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) {
    return std::nullopt;
  }
  const int rateIndex = (p[2] >> 2) & 0xF;
  if (rateIndex > 12) {
    return std::nullopt;
  }
  // Protection absent (bit 0 set) means 7 bytes; otherwise a 2-byte CRC makes the header 9 bytes.
  const std::size_t headerSize = (p[1] & 1) ? 7 : 9;
  // The 13-bit frame length, header included, spans the low 2 bits of p[3], all of p[4] and the
  // top 3 bits of p[5].
  const std::size_t frameSize = (static_cast<std::size_t>(p[3] & 3) << 11) | (static_cast<std::size_t>(p[4]) << 3) |
                                (static_cast<std::size_t>(p[5]) >> 5);
  if (frameSize <= headerSize) {
    return std::nullopt;
  }
  FrameHeader header;
  header.frameSize = frameSize;
  // Puts the profile (top 2 bits of p[2]) above the sample-rate index.
  header.kind = static_cast<std::uint8_t>(((p[2] >> 6) << 4) | rateIndex);
  return header;
}

std::uint32_t flacFrameSamples(const std::uint8_t* p, std::size_t size) {
  if (size < 5) {
    return 0;
  }
  // The block-size code sets the samples per frame: 2 to 5 double from 576, so code 3 gives 1152,
  // and 8 to 15 double from 256.
  const int code = p[2] >> 4;
  if (code == 1) {
    return 192;
  }
  if (code >= 2 && code <= 5) {
    return 576u << (code - 2);
  }
  if (code >= 8) {
    return 256u << (code - 8);
  }
  // 6 and 7: the size less one follows the frame number, itself 1 to 7 bytes long.
  std::size_t at = 5;
  // The frame number is coded like UTF-8: each 1 bit after the lead bit of p[4] adds one
  // continuation byte. For p[4] = 0xE2 there are two, so the size field is at 7.
  if (p[4] & 0x80) {
    for (unsigned lead = (p[4] << 1) & 0xFFu; lead & 0x80; lead = (lead << 1) & 0xFFu) {
      ++at;
    }
  }
  if (code == 6 && at < size) {
    return p[at] + 1u;
  }
  if (code == 7 && at + 1 < size) {
    return ((p[at] << 8) | p[at + 1]) + 1u;
  }
  return 0;
}

std::optional<std::size_t> id3v2TagSize(const std::uint8_t* p) {
  if (p[0] != 'I' || p[1] != 'D' || p[2] != '3' || p[3] == 0xFF || p[4] == 0xFF ||
      ((p[6] | p[7] | p[8] | p[9]) & 0x80) != 0) {
    return std::nullopt;
  }
  // Synchsafe size: 7 bits from each of 4 bytes, top bits already checked to be 0. For example 00
  // 00 02 01 gives 2·128 + 1 = 257.
  const std::size_t body = (static_cast<std::size_t>(p[6]) << 21) | (static_cast<std::size_t>(p[7]) << 14) |
                           (static_cast<std::size_t>(p[8]) << 7) | p[9];
  // Adds the 10-byte header, plus a 10-byte footer when flag bit 4 is set.
  return body + 10 + ((p[5] & 0x10) ? 10 : 0);
}

}  // namespace qv::recording
