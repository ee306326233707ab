// File names from arbitrary titles and patterns: always a name both Linux and Windows accept.
#include "file_names.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A lead byte's high bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
// 11110xxx is 4. Every later byte of the character must be 10xxxxxx. A lead such as 0x80 or 0xF8
// gives length 0 and fails.
bool validUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    // A character that runs past the end fails here, e.g. a lone 0xE2 as the last byte.
    if (length == 0 || at + length > text.size()) {
      return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        return false;
      }
    }
    at += length;
  }
  return true;
}

}  // namespace

// The input is "pattern \x01 station \x01 title".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\x01');
  // With no \x01 the whole input is the pattern and station and title are empty. With just one,
  // the title is empty.
  const std::size_t second = first == std::string_view::npos ? first : input.find('\x01', first + 1);
  const std::string_view pattern = input.substr(0, first);
  const std::string_view station =
      first == std::string_view::npos ? std::string_view() : input.substr(first + 1, second - first - 1);
  const std::string_view title = second == std::string_view::npos ? std::string_view() : input.substr(second + 1);
  std::tm time{};
  const qv::recording::SongTitle song = qv::recording::splitTitle(title);
  // Titles that isUntitled flags use kUntitledNamePattern instead of the fuzzed pattern, so both
  // paths are checked. The time is a zeroed std::tm.
  const std::string stem = qv::recording::safeFileStem(qv::recording::expandPattern(
      qv::recording::isUntitled(title, station) ? qv::recording::kUntitledNamePattern : pattern, station, song, time));
  // Traps on any stem that is empty, too long, not UTF-8, starts or ends with a dot or a space, or
  // holds a character from <>:"/\|?*.
  if (stem.empty() || stem.size() > qv::recording::kMaxStemBytes || !validUtf8(stem) || stem.front() == '.' ||
      stem.front() == ' ' || stem.back() == '.' || stem.back() == ' ' ||
      stem.find_first_of("<>:\"/\\|?*") != std::string::npos) {
    __builtin_trap();
  }
  // Control bytes below 0x20 and DEL are refused too. Bytes from 0x80 up belong to UTF-8
  // characters and pass.
  for (const char c : stem) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      __builtin_trap();
    }
  }
  return 0;
}
