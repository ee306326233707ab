/*
 * Turns a stream title and a station name into a file name without the characters reserved in
 * Windows names. splitTitle splits the stream title into artist and title, and isUntitled picks
 * out titles that carry no song. expandPattern fills a naming pattern with those fields and the
 * local date and time. safeFileStem then replaces forbidden characters and bounds the length in
 * bytes, and numberedName adds a counter for a name that is already taken.
 */
#include "file_names.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace qv::recording {
namespace {

constexpr std::string_view kSeparator = " - ";

// Only spaces and tabs are removed; other whitespace stays.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The length of the valid UTF-8 sequence at `text[at]`, or 0 (overlong forms, surrogates and
// values past U+10FFFF are invalid).
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned int value = 0;
  if (lead < 0x80) {
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return 0;
    }
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Example: C3 A9 decodes to 0xE9, which is at least 0x80, so the length is 2. C0 80 decodes to
  // 0, below the smallest two-byte value, so it is overlong and gives 0.
  constexpr std::array<unsigned int, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool isReservedDeviceName(std::string_view stem) {
  // Windows refuses these as a name, whatever the extension after them.
  std::string_view base = stem.substr(0, stem.find('.'));
  base = trim(base);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view name : kPlain) {
    if (equalsIgnoringCase(base, name)) {
      return true;
    }
  }
  if (base.size() == 4 &&
      (equalsIgnoringCase(base.substr(0, 3), "COM") || equalsIgnoringCase(base.substr(0, 3), "LPT")) &&
      base[3] >= '0' && base[3] <= '9') {
    return true;
  }
  return false;
}

void trimEnd(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
}

}  // namespace

// Splits at the first " - " only, so "A - B - C" gives artist "A" and title "B - C". Without a
// separator the whole text is the title and the artist stays empty.
SongTitle splitTitle(std::string_view text) {
  text = trim(text);
  SongTitle song;
  const std::size_t at = text.find(kSeparator);
  if (at == std::string_view::npos) {
    song.title = std::string(text);
  } else {
    song.artist = std::string(trim(text.substr(0, at)));
    song.title = std::string(trim(text.substr(at + kSeparator.size())));
  }
  return song;
}

// A title counts as untitled when it has no ASCII letter or digit and no non-ASCII byte, such as
// "---", or when it equals the station name with case ignored.
bool isUntitled(std::string_view title, std::string_view station) {
  title = trim(title);
  bool hasWord = false;
  for (const char c : title) {
    // Any byte of a multi-byte character counts: letters of other scripts are words too.
    if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
      hasWord = true;
      break;
    }
  }
  return !hasWord || equalsIgnoringCase(title, trim(station));
}

std::string expandPattern(std::string_view pattern, std::string_view station, const SongTitle& song,
                          const std::tm& localTime) {
  char date[48];
  char time[48];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday);
  std::snprintf(time, sizeof time, "%02d-%02d-%02d", localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
  // The pattern is cut into pieces at each field; an empty field drops a separator beside it.
  std::string result;
  bool lastWasEmptyField = false;
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('{', at);
    // An unmatched '{' leaves close at npos, so the rest of the pattern is copied as literal text
    // and the loop ends.
    const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    std::string_view literal = pattern.substr(at, (close == std::string_view::npos ? pattern.size() : open) - at);
    // Example: in "{artist} - {title}" with no artist, the empty field sets the flag, so the
    // literal " - " loses its separator and only the title remains.
    if (lastWasEmptyField && literal.substr(0, kSeparator.size()) == kSeparator) {
      literal.remove_prefix(kSeparator.size());
    }
    result += literal;
    if (close == std::string_view::npos) {
      break;
    }
    const std::string_view field = pattern.substr(open + 1, close - open - 1);
    std::string value;
    if (field == "station") {
      value = std::string(trim(station));
    } else if (field == "artist") {
      value = song.artist;
    } else if (field == "title") {
      value = song.title;
    } else if (field == "date") {
      value = date;
    } else if (field == "time") {
      value = time;
    } else {
      value = std::string(pattern.substr(open, close - open + 1));  // not a field: kept as written
    }
    lastWasEmptyField = value.empty();
    // Example: in "{station} - {artist}" with no artist, the result so far is "Radio - ". The
    // trailing separator is cut, giving "Radio", and the flag is reset so the next literal keeps
    // its own separator.
    if (lastWasEmptyField && result.size() >= kSeparator.size() &&
        std::string_view(result).substr(result.size() - kSeparator.size()) == kSeparator) {
      result.resize(result.size() - kSeparator.size());
      lastWasEmptyField = false;  // the separator before it went already
    }
    result += value;
    at = close + 1;
  }
  return result;
}

// Each invalid UTF-8 byte, control character and character reserved in Windows names becomes '_',
// while valid multi-byte characters are kept whole.
std::string safeFileStem(std::string_view name, std::size_t maxBytes) {
  std::string safe;
  safe.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = utf8Length(name, at);
    if (length == 0) {
      safe += '_';
      ++at;
      continue;
    }
    if (length == 1) {
      const unsigned char c = static_cast<unsigned char>(name[at]);
      const bool reserved = c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' ||
                            c == '\\' || c == '|' || c == '?' || c == '*';
      safe += reserved ? '_' : static_cast<char>(c);
    } else {
      safe.append(name.substr(at, length));
    }
    at += length;
  }
  std::size_t first = 0;
  while (first < safe.size() && safe[first] == ' ') {
    ++first;
  }
  safe.erase(0, first);
  // Cuts to at most limit bytes without splitting a character. With limit 5, "abcd" followed by C3
  // A9 has a continuation byte at index 5, so the cut falls back to 4 and gives "abcd".
  const auto cut = [&safe](std::size_t limit) {
    if (safe.size() > limit) {
      std::size_t end = limit;
      while (end > 0 && (static_cast<unsigned char>(safe[end]) & 0xC0) == 0x80) {
        --end;
      }
      safe.resize(end);
    }
    trimEnd(safe);
  };
  cut(maxBytes);
  // The dot is replaced in place rather than removed, so the length stays within maxBytes.
  if (!safe.empty() && safe.front() == '.') {
    safe.front() = '_';
  }
  if (safe.empty()) {
    return "_";
  }
  // Cutting to maxBytes - 1 leaves room for the '_' prefix, so "CON" becomes "_CON".
  if (isReservedDeviceName(safe)) {
    cut(maxBytes - 1);
    // Built anew rather than insert(0, ...), which GCC 12 at -O3 warns about wrongly (-Wrestrict).
    std::string prefixed(1, '_');
    prefixed.append(safe);
    return prefixed;
  }
  return safe;
}

// Attempts of 1 or less add nothing. Attempt 3 with stem "song" and extension ".mp3" gives "song
// (3).mp3", with the extension appended exactly as given.
std::string numberedName(std::string_view stem, std::string_view extension, int attempt) {
  std::string name(stem);
  if (attempt > 1) {
    name += " (" + std::to_string(attempt) + ")";
  }
  name += extension;
  return name;
}

}  // namespace qv::recording
