#pragma once

// The titles the tape marks, read from what a station sends: the bytes of the title as sent (not
// decoded; whoever saves the tape decodes them as the window does), cut to kMaxTitleBytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::engine {

//! The StreamTitle of an ICY metadata block; nothing when the block has none.
std::optional<std::string> icyTapeTitle(std::string_view metadata);
//! "ARTIST - TITLE" of an Ogg logical stream's comments ("NAME=value", names in any case), or the
//! one of them there is; empty without either.
std::string oggTapeTitle(const std::vector<std::string>& comments);
//! The text after the duration of an HLS EXTINF label; nothing when there is none.
std::optional<std::string> hlsTapeTitle(std::string_view label);

}  // namespace qv::engine
