#pragma once

// Where the tapes live: one folder per running player inside the cache folder, so that two players
// never share one and a folder left by a crash is known by its process being gone.

#include <cstddef>
#include <filesystem>

namespace qv::engine::tape {

//! `base`/tape-<id of this process>.
std::filesystem::path processFolder(const std::filesystem::path& base);
//! Removes every tape-<id> folder in `base` whose process no longer runs (a player that crashed);
//! another player's folder and anything else in `base` are left alone. Returns how many went.
std::size_t removeLeftovers(const std::filesystem::path& base);

}  // namespace qv::engine::tape
