#pragma once
// Names of recorded files: the pattern, the split of "Artist - Title", and names that every file
// system we run on accepts.

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace qv::recording {

//! The default pattern; the fields are {station}, {artist}, {title}, {date} and {time}.
inline constexpr std::string_view kDefaultNamePattern = "{station} - {artist} - {title}";
//! The name of a song without a title (a jingle, an empty title).
inline constexpr std::string_view kUntitledNamePattern = "{station} - {date} {time}";

//! The most bytes of UTF-8 in a name before its extension; with " (999)" and the longest
//! extension it stays under the 255 bytes Linux allows (Windows counts 255 UTF-16 units, fewer).
inline constexpr std::size_t kMaxStemBytes = 200;

struct SongTitle {
  std::string artist;  //!< empty when the title names none
  std::string title;
};

//! "Artist - Title" split at its first " - "; without one, all of it is the title.
SongTitle splitTitle(std::string_view text);

//! True for a title that names no song: empty, no letter or digit, or the station's own name.
bool isUntitled(std::string_view title, std::string_view station);

//! The pattern with its fields filled in; a field that is empty takes the " - " before or after it
//! along, so "{station} - {artist} - {title}" without an artist reads "Station - Title". {date} is
//! YYYY-MM-DD and {time} HH-MM-SS (no colon: Windows refuses it).
std::string expandPattern(std::string_view pattern, std::string_view station, const SongTitle& song,
                          const std::tm& localTime);

//! A name without its extension that Linux and Windows both accept and that hides nothing:
//! reserved characters (< > : " / \ | ? * and control characters) and invalid UTF-8 become "_",
//! blanks and dots at the end and blanks at the start go, a leading dot becomes "_", a reserved
//! device name (CON, PRN, AUX, NUL, COM1..9, LPT1..9, also with an extension) gets a "_" in
//! front, and the name is cut to `maxBytes` of UTF-8 between characters. Never empty.
std::string safeFileStem(std::string_view name, std::size_t maxBytes = kMaxStemBytes);

//! The name of the n-th attempt: "stem.ext", then "stem (2).ext", "stem (3).ext", ...
std::string numberedName(std::string_view stem, std::string_view extension, int attempt);

}  // namespace qv::recording
