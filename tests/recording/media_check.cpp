/*
 * Reads a recorded file back the way a player would, so the tests can check what was written.
 * decodeFirstPackets opens the file with libavformat, picks the best audio stream and decodes its
 * first packets. It counts both failed calls and errors FFmpeg only logs, which it catches through
 * a log callback installed for the length of the call. readTags reads five tag fields through
 * TagLib's property map. ScratchFolder gives a test its own temporary folder.
 */
#include "media_check.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

namespace qv::recording::test {
namespace {

// Errors the decoder logs while a check runs (FFmpeg logs some faults without failing a call).
std::mutex g_logMutex;
// Reset at the start of each decodeFirstPackets and read at its end, always under g_logMutex.
int g_loggedErrors = 0;
std::string g_firstLogged;

// FFmpeg levels are lower for worse faults, so warnings and info are ignored. A message longer
// than 512 bytes is truncated, and only the first one is kept.
void countErrors(void*, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) {
    return;
  }
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  const std::lock_guard lock(g_logMutex);
  if (g_loggedErrors++ == 0) {
    g_firstLogged = text;
  }
}

// Returns the first value stored under the key as UTF-8, or an empty string if the key is missing
// or has no values.
std::string first(const TagLib::PropertyMap& map, const char* key) {
  const auto found = map.find(key);
  if (found == map.end() || found->second.isEmpty()) {
    return {};
  }
  return found->second.front().to8Bit(true);
}

}  // namespace

// A file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(QV_FIXTURES_DIR) / name;
}

DecodeCheck decodeFirstPackets(const std::filesystem::path& path, int packets) {
  DecodeCheck check;
  {
    const std::lock_guard lock(g_logMutex);
    g_loggedErrors = 0;
    g_firstLogged.clear();
  }
  av_log_set_callback(countErrors);
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    av_log_set_callback(av_log_default_callback);
    return check;
  }
  check.opened = true;
  check.format = format->iformat->name;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int stream = avformat_find_stream_info(format, nullptr) >= 0
                         ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                         : -1;
  // duration is in AV_TIME_BASE units, so 8000000 gives 8.0 seconds.
  if (format->duration != AV_NOPTS_VALUE) {
    check.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  }
  const AVCodec* codec = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
  if (codec != nullptr) {
    check.codec = codec->name;
    decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
      ++check.errors;
    }
  } else {
    ++check.errors;
  }
  // Only packets of the chosen stream count toward `packets`; packets of other streams are read
  // and released. Each packet is drained of frames, and EAGAIN or EOF end the drain without error.
  for (int read = 0; decoder != nullptr && read < packets && av_read_frame(format, packet) >= 0;) {
    if (packet->stream_index == stream) {
      ++read;
      if (avcodec_send_packet(decoder, packet) < 0) {
        ++check.errors;
      }
      int status = 0;
      while ((status = avcodec_receive_frame(decoder, frame)) >= 0) {
        ++check.frames;
      }
      if (status != AVERROR(EAGAIN) && status != AVERROR_EOF) {
        ++check.errors;
      }
    }
    av_packet_unref(packet);
  }
  // The decoder is freed while the callback is still installed, so errors logged during teardown
  // are counted too.
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  av_log_set_callback(av_log_default_callback);
  const std::lock_guard lock(g_logMutex);
  check.errors += g_loggedErrors;
  check.firstError = g_firstLogged;
  return check;
}

TagCheck readTags(const std::filesystem::path& path) {
  TagCheck check;
  // false: no audio properties are read, only tags.
  const TagLib::FileRef file(path.c_str(), false);
  if (file.isNull()) {
    return check;
  }
  const TagLib::PropertyMap map = file.file()->properties();
  check.read = true;
  check.title = first(map, "TITLE");
  check.artist = first(map, "ARTIST");
  check.album = first(map, "ALBUM");
  check.comment = first(map, "COMMENT");
  check.date = first(map, "DATE");
  return check;
}

ScratchFolder::ScratchFolder() {
  std::random_device random;
  m_path = std::filesystem::temp_directory_path() / ("qv-recording-test-" + std::to_string(random()));
  std::filesystem::create_directories(m_path);
}

// The error_code overload keeps the destructor from throwing.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> ScratchFolder::names() const {
  std::vector<std::string> names;
  // directory_iterator gives no fixed order, hence the sort.
  for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qv::recording::test
