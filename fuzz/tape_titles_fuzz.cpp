// The titles the tape marks, read from what a station sends: an ICY metadata block, an Ogg
// stream's comments (the input split at NULs) and an HLS label, each from the same bytes.
#include "tape_titles.h"
#include "title_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> comments;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    comments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  const std::optional<std::string> icy = qv::engine::icyTapeTitle(text);
  const std::string ogg = qv::engine::oggTapeTitle(comments);
  const std::optional<std::string> hls = qv::engine::hlsTapeTitle(text);
  // Every title is bounded, however much the station sent.
  if ((icy && icy->size() > qv::engine::kMaxTitleBytes) || ogg.size() > qv::engine::kMaxTitleBytes ||
      (hls && hls->size() > qv::engine::kMaxTitleBytes)) {
    std::abort();
  }
  return 0;
}
