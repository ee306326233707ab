#pragma once
// Frame headers of MPEG audio and ADTS: what a scanner needs to find the next frame.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv::recording {

struct FrameHeader {
  std::size_t frameSize = 0;
  std::uint8_t kind = 0;  //!< bits that stay the same from frame to frame of one stream
};

//! An MPEG audio frame header in the 4 bytes at `p`: free-format and reserved values refused.
std::optional<FrameHeader> parseMpegAudioHeader(const std::uint8_t* p);

//! True for the whole MPEG audio frame at `p` that is an encoder's Xing, Info or VBRI frame:
//! silent, and telling the length of the stream it began, which a part of it must not keep.
bool isMpegInfoFrame(const std::uint8_t* p, std::size_t frameSize);

//! An ADTS header in the 7 bytes at `p`.
std::optional<FrameHeader> parseAdtsHeader(const std::uint8_t* p);

//! The samples per channel in the FLAC frame at `p` (its header checked by the scanner already),
//! or 0 when its header is cut short.
std::uint32_t flacFrameSamples(const std::uint8_t* p, std::size_t size);

//! The size of the ID3v2 tag at `p` (10 bytes needed), header and footer included.
std::optional<std::size_t> id3v2TagSize(const std::uint8_t* p);

}  // namespace qv::recording
