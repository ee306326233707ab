#pragma once
// Which container a station sends, told from its first bytes and its content type.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::recording {

enum class Container : std::uint8_t {
  Unknown,
  Mp3,        //!< MPEG audio frames (layer I, II or III)
  Adts,       //!< AAC in ADTS frames
  MpegTs,     //!< MPEG transport stream (HLS segments)
  OggVorbis,  //!< Ogg with a Vorbis logical stream
  OggOpus,    //!< Ogg with an Opus logical stream
  Flac,       //!< native FLAC
};

//! The container of a stream from its first bytes (a few kilobytes are plenty); the content type
//! (`audio/mpeg`, `audio/aac`, `audio/ogg`, ...) decides only when the bytes do not. An Ogg stream
//! is told apart by the codec of its first page.
Container detectContainer(const std::uint8_t* data, std::size_t size, std::string_view contentType = {});

//! The extension of a finished file, with its dot: ".mp3", ".m4a", ".ogg", ".opus", ".flac".
std::string_view fileExtension(Container container);

//! A short name for messages ("MP3", "AAC (ADTS)", ...).
std::string_view containerName(Container container);

}  // namespace qv::recording
