#pragma once
// What happens to a recorded file when it closes: the remux of AAC into MP4, and the tags.

#include "container.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::recording {

enum class TagFormat : std::uint8_t { Id3v2, Mp4, OggVorbis, OggOpus, Flac };

struct TagValues {
  std::string title;
  std::string artist;
  std::string album;
  std::string comment;
  std::string date;  //!< YYYY-MM-DD
};

//! Sets the tags (UTF-8) with TagLib: ID3v2.4 only for MP3, MP4 atoms, Xiph comments.
bool writeTags(const std::filesystem::path& file, TagFormat format, const TagValues& values, std::string& error);

struct RemuxResult {
  bool ok = false;
  std::string extension;  //!< of the file written: ".m4a", or ".mp3" for MPEG audio in TS
  TagFormat tags = TagFormat::Mp4;
  std::string error;
};

//! Copies the audio of a raw ADTS or MPEG-TS file into `out` without decoding it (libavformat
//! stream copy): AAC into MP4 (.m4a), MPEG audio into a plain MP3 file. Timestamps start at 0.
RemuxResult remuxAudio(const std::filesystem::path& in, Container container, const std::filesystem::path& out);

std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace qv::recording
