/*
 * Reads the title a tape mark carries from ICY metadata, an Ogg comment list or an HLS EXTINF
 * label. Each result goes through cutTitle before it is returned.
 */
#include "tape_titles.h"

#include "ascii_text.h"
#include "icy_title.h"
#include "title_text.h"

namespace qv::engine {

std::optional<std::string> icyTapeTitle(std::string_view metadata) {
  const std::optional<std::string_view> title = icyStreamTitle(metadata);
  if (!title) {
    return std::nullopt;
  }
  return std::string(cutTitle(*title));
}

std::string oggTapeTitle(const std::vector<std::string>& comments) {
  std::optional<std::string_view> artist;
  std::optional<std::string_view> title;
  for (const std::string& comment : comments) {
    const std::size_t equals = comment.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    const std::string name = asciiLower(std::string_view(comment).substr(0, equals));
    const std::string_view value = std::string_view(comment).substr(equals + 1);
    // Only the first ARTIST and the first TITLE count. Names are lowercased first, so "Artist=X"
    // matches too.
    if (!artist && name == "artist") {
      artist = value;
    } else if (!title && name == "title") {
      title = value;
    }
  }
  std::string joined(title.value_or(std::string_view()));
  // An empty artist counts as absent. {"ARTIST=Band", "TITLE=Song"} gives "Band - Song",
  // {"ARTIST=", "TITLE=Song"} gives "Song", and {"ARTIST=Band"} gives "Band".
  if (artist && !artist->empty()) {
    joined = joined.empty() ? std::string(*artist) : std::string(*artist) + " - " + joined;
  }
  return std::string(cutTitle(joined));
}

std::optional<std::string> hlsTapeTitle(std::string_view label) {
  const std::size_t comma = label.find(',');
  // "10,Song" gives "Song"; "10," or "10" gives nothing.
  if (comma == std::string_view::npos || comma + 1 >= label.size()) {
    return std::nullopt;
  }
  return std::string(cutTitle(label.substr(comma + 1)));
}

}  // namespace qv::engine
