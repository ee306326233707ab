// quorventale-cli record: a station split into one file per title, read from the engine's tape.
#include "cli_record.h"

#include "cli_say.h"
#include "engine.h"
#include "split_recorder.h"
#include "tape_recording.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace engine = qv::engine;
namespace recording = qv::recording;
namespace tape = qv::engine::tape;
using qv::cli::say;

// Printed to standard error, with exit status 2, when the record arguments are incomplete or
// malformed.
constexpr char kRecordUsage[] = "Usage: quorventale-cli record URL --seconds N --dir D [--keep-first]\n";
// The tape of a recording needs only to stay ahead of the recorder, which follows it closely.
constexpr std::uint64_t kRecordTapeBytes = 16 * 1024 * 1024;

// Set by onEnd, the End sync of the recorded stream; it stops record's pump loop. It is never
// cleared.
std::atomic<bool> g_streamEnded{false};

void onEnd(engine::Handle, engine::Handle, std::uint32_t, void*) {
  g_streamEnded = true;
}

// Copies the path's UTF-8 bytes into a std::string so it can be printed with %s.
std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

//! The value of header `name` (lower case, without the colon) of the stream's answer, trimmed.
std::optional<std::string> headerValue(engine::Handle stream, const std::string& name) {
  // ICY headers are searched before HTTP ones, and the first matching line wins.
  for (engine::Tag list : {engine::Tag::Icy, engine::Tag::Http}) {
    const engine::TagText text = engine::channelGetTags(stream, list);
    for (const char* line = text ? text->c_str() : nullptr; line && *line; line += std::strlen(line) + 1) {
      const std::string_view entry(line);
      const std::size_t colon = entry.find(':');
      // This is a cheap filter: the colon must sit exactly at the name's length. For "icy-name: X"
      // and the name "icy-name", the colon is at 8. Lines without a colon give npos and are
      // skipped.
      if (colon != name.size()) {
        continue;
      }
      std::string key(entry.substr(0, colon));
      // Only the key is lower-cased, so the match is case-insensitive only if `name` is given in
      // lower case.
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
      if (key == name) {
        std::string_view value = entry.substr(colon + 1);
        // Spaces and tabs are trimmed from both ends: "icy-name:  Radio \t" yields "Radio".
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
          value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
          value.remove_suffix(1);
        }
        return std::string(value);
      }
    }
  }
  return std::nullopt;
}

std::string hostOf(const std::string& url) {
  const std::size_t start = url.find("://");
  const std::size_t from = start == std::string::npos ? 0 : start + 3;
  return url.substr(from, url.find_first_of(":/?", from) - from);
}

struct RecordOptions {
  std::string url;
  double seconds = 0;
  std::filesystem::path dir;
  bool keepFirst = false;
};

// Set by the tape watch on any tape message. It ends the pump loop and makes the exit status 1.
std::atomic<bool> g_tapeStopped{false};

// Every failure before recording starts prints an error and returns 1; the engine is released when
// it had been set up. After that, the loop pumps the recording in 1 s steps until an interrupt,
// the stream's end, a tape stop, the recording ending, or the time limit. Then the stream is
// freed, the recording finished and the engine released.
int record(const RecordOptions& options, const std::atomic<bool>& interrupted) {
  std::error_code error;
  // The error_code overload returns false instead of throwing for a missing or unreadable folder.
  if (!std::filesystem::is_directory(options.dir, error)) {
    say("error: %s is not a folder\n", utf8(options.dir).c_str());
    return 1;
  }
  if (!engine::init(-1, 48000, engine::OutputOnFirstPlay)) {
    say("error: cannot open the audio output: %s\n", engine::errorName(engine::errorGetCode()));
    return 1;
  }
  engine::setTapeWatch([](const std::string& message) {
    say("error: %s\n", message.c_str());
    g_tapeStopped = true;
  });
  // The tape keeps up to kMaxMinutes but is capped at kRecordTapeBytes.
  engine::setTapeConfig({cliTapeFolder(), tape::kMaxMinutes, kRecordTapeBytes});
  const engine::Handle stream = engine::streamCreateUrl(options.url.c_str(), 0, nullptr, nullptr);
  const std::shared_ptr<tape::Tape> streamTape = stream ? engine::channelGetTape(stream) : nullptr;
  // channelPlay runs only when both the stream and its tape exist, and the engine's error code is
  // read before release.
  if (!stream || !streamTape || !engine::channelPlay(stream)) {
    const engine::ErrorCode code = engine::errorGetCode();
    say("error: cannot record the stream: %s (error code %d)\n", engine::errorName(code), static_cast<int>(code));
    engine::release();
    return 1;
  }
  engine::channelSetSync(stream, engine::SyncType::End, &onEnd, nullptr);
  say("recording\n");

  recording::TapeRecordingOptions recordingOptions;
  recordingOptions.base.folder = options.dir;
  // The station name comes from the icy-name header, falling back to the URL's host.
  recordingOptions.base.station = headerValue(stream, "icy-name").value_or(hostOf(options.url));
  recordingOptions.base.stationLink = options.url;
  recordingOptions.base.dropPartialFirst = !options.keepFirst;
  // An empty content type is used when the header is missing.
  recordingOptions.contentType = headerValue(stream, "content-type").value_or(std::string());
  recording::TapeRecording taping(
      streamTape, std::move(recordingOptions),
      [](const recording::RecordedFile& file) {
        say("file: %s (bytes %llu-%llu)\n", utf8(file.path).c_str(), static_cast<unsigned long long>(file.firstByte),
            static_cast<unsigned long long>(file.endByte));
      },
      [](const recording::RecordingError& failure) { say("error: %s\n", failure.message.c_str()); },
      [](std::uint64_t resumeAt) {
        say("the recording skips what the tape could not keep, up to byte %llu\n",
            static_cast<unsigned long long>(resumeAt));
      });
  // parseSeconds guarantees seconds in (0, 1e7], so this limit is always finite and in the future.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(options.seconds * 1000));
  while (!interrupted && !g_streamEnded && !g_tapeStopped && !taping.ended() &&
         std::chrono::steady_clock::now() < until) {
    taping.pump(std::chrono::milliseconds(1000));
  }
  // What the decoder has read is all there is: the tape is complete once the stream is gone.
  engine::streamFree(stream);
  // Called after the stream is freed, so the tape holds everything the stream delivered.
  taping.finish();
  const bool failed = taping.failed() || g_tapeStopped;
  engine::release();
  return failed ? 1 : 0;
}

// Accepts only a whole number text in (0, 1e7]: "0", "-5", "1e8" and "5s" are all rejected.
bool parseSeconds(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && end != text && *end == '\0' && out > 0 && out <= 1e7;
}

}  // namespace

// Falls back to the current folder when the system temporary folder cannot be determined.
std::string cliTapeFolder() {
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  return utf8((error ? std::filesystem::path(".") : temporary) / "quorventale-cli");
}

// argv[2] is the URL, and options start at argv[3]. A valued option at the end without its value,
// or any unknown argument, makes the call unusable. With a repeated --dir or --seconds, the last
// one wins.
int runRecordCommand(int argc, char** argv, const std::atomic<bool>& interrupted) {
  if (argc < 2 || std::strcmp(argv[1], "record") != 0) {
    return -1;
  }
  RecordOptions options;
  bool haveSeconds = false;
  bool haveDir = false;
  bool usable = argc >= 3;
  for (int i = 3; usable && i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep-first") == 0) {
      options.keepFirst = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      haveSeconds = parseSeconds(argv[++i], options.seconds);
      usable = haveSeconds;
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      const std::string dir = argv[++i];
      // The argument's bytes are taken as UTF-8, and an empty folder name leaves haveDir false.
      options.dir = std::filesystem::path(std::u8string(dir.begin(), dir.end()));
      haveDir = !dir.empty();
    } else {
      usable = false;
    }
  }
  // Both --seconds and --dir are required; without either, the usage is printed and the exit
  // status is 2.
  if (!usable || !haveSeconds || !haveDir) {
    std::fputs(kRecordUsage, stderr);
    return 2;
  }
  options.url = argv[2];
  return record(options, interrupted);
}
