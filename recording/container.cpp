/*
 * Tells a station's container from the first bytes of its stream, falls back to the HTTP content
 * type, and names each container for file extensions and messages. Signatures are tried in order:
 * Ogg and FLAC magic at the start, then MPEG-TS sync bytes, then the first place where two ADTS or
 * MPEG audio frames follow each other.
 */
#include "container.h"

#include "frame_headers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace qv::recording {
namespace {

bool startsWith(const std::uint8_t* data, std::size_t size, const char* text) {
  const std::size_t length = std::strlen(text);
  return size >= length && std::memcmp(data, text, length) == 0;
}

// Reads the segment count at byte 26 of the first Ogg page, because the first packet starts right
// after the 27-byte header and its segment table. A Vorbis identification packet begins with 0x01
// then "vorbis", and Opus begins with "OpusHead". Any other codec gives Unknown.
Container oggCodec(const std::uint8_t* data, std::size_t size) {
  if (size < 28) {
    return Container::Unknown;
  }
  const std::size_t segments = data[26];
  const std::size_t body = 27 + segments;
  if (size >= body + 7 && data[body] == 0x01 && std::memcmp(data + body + 1, "vorbis", 6) == 0) {
    return Container::OggVorbis;
  }
  if (size >= body + 8 && std::memcmp(data + body, "OpusHead", 8) == 0) {
    return Container::OggOpus;
  }
  return Container::Unknown;
}

// Two frames in a row of the same kind: a chance match in other data is rare.
template <class Parse>
bool twoFramesAt(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t headerSize, Parse parse) {
  // Both headers must lie inside the data: a frame at offset 100 with frameSize 417 and a 4-byte
  // header needs a size of at least 521 before the second header is parsed.
  if (at + headerSize > size) {
    return false;
  }
  const auto first = parse(data + at);
  if (!first || at + first->frameSize + headerSize > size) {
    return false;
  }
  const auto second = parse(data + at + first->frameSize);
  return second && second->kind == first->kind;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

Container detectContainer(const std::uint8_t* data, std::size_t size, std::string_view contentType) {
  if (startsWith(data, size, "OggS")) {
    return oggCodec(data, size);
  }
  if (startsWith(data, size, "fLaC")) {
    return Container::Flac;
  }
  // An ID3 tag ahead of MPEG audio (or, rarely, of ADTS).
  std::size_t start = 0;
  // start skips the byte count that id3v2TagSize reports, so the frame search begins after a
  // leading tag.
  if (size >= 10) {
    if (const auto tag = id3v2TagSize(data)) {
      start = *tag;
    }
  }
  // TS: three sync bytes 188 apart within the first packet's length.
  for (std::size_t at = 0; at < 188 && at + 2 * 188 < size; ++at) {
    if (data[at] == 0x47 && data[at + 188] == 0x47 && data[at + 2 * 188] == 0x47) {
      return Container::MpegTs;
    }
  }
  // The first place where two frames follow each other; a station may start mid-frame.
  const std::size_t searchEnd = std::min(size, start + std::size_t{16384});
  for (std::size_t at = start; at < searchEnd; ++at) {
    if (data[at] != 0xFF) {
      continue;
    }
    if (twoFramesAt(data, size, at, 7, parseAdtsHeader)) {
      return Container::Adts;
    }
    if (twoFramesAt(data, size, at, 4, parseMpegAudioHeader)) {
      return Container::Mp3;
    }
  }
  // Parameters after ';' are dropped and case is ignored, so "Audio/AACP; charset=x" gives Adts.
  // audio/ogg has no entry here, so Ogg is found only from its bytes.
  const std::string type = lowerCase(contentType.substr(0, contentType.find(';')));
  if (type == "audio/mpeg" || type == "audio/mp3") {
    return Container::Mp3;
  }
  if (type == "audio/aac" || type == "audio/aacp" || type == "audio/x-aac") {
    return Container::Adts;
  }
  if (type == "video/mp2t") {
    return Container::MpegTs;
  }
  if (type == "audio/flac" || type == "audio/x-flac") {
    return Container::Flac;
  }
  return Container::Unknown;
}

// MpegTs shares ".m4a" with ADTS, and Unknown gives ".bin".
std::string_view fileExtension(Container container) {
  switch (container) {
    case Container::Mp3:
      return ".mp3";
    case Container::Adts:
    case Container::MpegTs:
      return ".m4a";
    case Container::OggVorbis:
      return ".ogg";
    case Container::OggOpus:
      return ".opus";
    case Container::Flac:
      return ".flac";
    case Container::Unknown:
      break;
  }
  return ".bin";
}

std::string_view containerName(Container container) {
  switch (container) {
    case Container::Mp3:
      return "MP3";
    case Container::Adts:
      return "AAC (ADTS)";
    case Container::MpegTs:
      return "MPEG-TS";
    case Container::OggVorbis:
      return "Ogg Vorbis";
    case Container::OggOpus:
      return "Ogg Opus";
    case Container::Flac:
      return "FLAC";
    case Container::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace qv::recording
