// quorventale-cli record: a station split into one file per title, read from the engine's tape.
#include "cli_record.h"

#include "cli_say.h"
#include "engine.h"
#include "split_recorder.h"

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

constexpr char kRecordUsage[] = "Usage: quorventale-cli record URL --seconds N --dir D [--keep-first]\n";
// The recorder is handed bytes from the tape in pieces of this size; a few KiB tell the container.
constexpr std::size_t kReadBytes = 64 * 1024;
constexpr std::size_t kDetectBytes = 8 * 1024;
// The tape of a recording needs only to stay ahead of the recorder, which follows it closely.
constexpr std::uint64_t kRecordTapeBytes = 16 * 1024 * 1024;

std::atomic<bool> g_streamEnded{false};

void onEnd(engine::Handle, engine::Handle, std::uint32_t, void*) {
  g_streamEnded = true;
}

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

//! The value of header `name` (lower case, without the colon) of the stream's answer, trimmed.
std::optional<std::string> headerValue(engine::Handle stream, const std::string& name) {
  for (engine::Tag list : {engine::Tag::Icy, engine::Tag::Http}) {
    const engine::TagText text = engine::channelGetTags(stream, list);
    for (const char* line = text ? text->c_str() : nullptr; line && *line; line += std::strlen(line) + 1) {
      const std::string_view entry(line);
      const std::size_t colon = entry.find(':');
      if (colon != name.size()) {
        continue;
      }
      std::string key(entry.substr(0, colon));
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
      if (key == name) {
        std::string_view value = entry.substr(colon + 1);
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

//! Feeds a SplitRecorder from a tape as it grows. A discontinuity of the stream (the format may
//! change there) or a stretch the tape could not keep ends one recorder and starts the next where
//! the stream goes on. Runs on the tool's main thread.
class TapeRecording {
 public:
  TapeRecording(std::shared_ptr<tape::Tape> source, recording::RecorderOptions base, std::string contentType)
      : m_tape(std::move(source)),
        m_cursor(m_tape->openCursor(0)),
        m_base(std::move(base)),
        m_contentType(std::move(contentType)),
        m_pendingStart(m_cursor->position()) {}

  //! Takes what the tape has now, waiting up to `wait` for it.
  void pump(std::chrono::milliseconds wait) {
    read(wait);
    feed(false);
  }

  //! Takes the rest of the tape and closes the last file.
  void finish() {
    m_tape->waitWritten(std::chrono::seconds(2));
    const std::uint64_t end = m_tape->endOffset();
    for (int round = 0; round < 100000 && m_cursor->position() < end && !m_failed; ++round) {
      if (!read(std::chrono::milliseconds(0))) {
        break;
      }
      feed(false);
    }
    feed(true);
    if (m_recorder) {
      m_recorder->finish();
      m_recorder.reset();
    }
  }

  bool failed() const { return m_failed; }

 private:
  //! One read from the tape into m_pending; false when nothing more came.
  bool read(std::chrono::milliseconds wait) {
    std::vector<std::uint8_t> buffer(kReadBytes);
    std::size_t got = 0;
    switch (m_cursor->read(buffer.data(), buffer.size(), got, wait)) {
      case tape::TapeCursor::Status::Data:
        m_pending.insert(m_pending.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
        return true;
      case tape::TapeCursor::Status::Dropped:
      case tape::TapeCursor::Status::Gap:
        // The bytes before the hole end the file they belong to; the next section starts after it.
        say("the recording skips what the tape could not keep, up to byte %llu\n",
            static_cast<unsigned long long>(m_cursor->position()));
        feed(true);
        endSection();
        m_pending.clear();
        m_pendingStart = m_cursor->position();
        return true;
      case tape::TapeCursor::Status::TimedOut:
      case tape::TapeCursor::Status::Ended:
        return false;
    }
    return false;
  }

  void endSection() {
    if (m_recorder) {
      m_recorder->finish();
      m_recorder.reset();
      m_sections += 1;
    }
  }

  //! Hands m_pending to the recorders, section by section; `final`: nothing more will come.
  void feed(bool final) {
    while (!m_failed) {
      if (!m_recorder && !startRecorder(final)) {
        return;
      }
      const std::uint64_t limit = nextDiscontinuity();
      for (const tape::Mark& mark : m_tape->marks()) {
        if (mark.kind == tape::MarkKind::Title && mark.offset > m_titlesUpTo && mark.offset < limit) {
          m_recorder->titleChanged(mark.title, mark.offset);
          m_titlesUpTo = mark.offset;
        }
      }
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(m_pending.size(), limit - m_pendingStart));
      m_recorder->append(m_pending.data(), count);
      m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
      m_pendingStart += count;
      if (m_pendingStart < limit) {
        return;
      }
      endSection();
    }
  }

  std::uint64_t nextDiscontinuity() const {
    for (const tape::Mark& mark : m_tape->marks()) {
      if (mark.kind == tape::MarkKind::Discontinuity && mark.offset > m_sectionStart) {
        return mark.offset;
      }
    }
    return UINT64_MAX;
  }

  //! A recorder for the section that starts at m_pendingStart, once its first bytes tell its
  //! container; false while they have not come yet.
  bool startRecorder(bool final) {
    if (m_pending.empty() || (m_pending.size() < kDetectBytes && !final)) {
      return false;
    }
    recording::RecorderOptions options = m_base;
    options.container = recording::detectContainer(m_pending.data(), m_pending.size(), m_contentType);
    options.firstByteOffset = m_pendingStart;
    // The song playing at the first byte began before it: it is the partial first one, unless a
    // discontinuity or a hole ended the file it was being recorded into.
    options.dropPartialFirst = m_base.dropPartialFirst && m_sections == 0;
    if (const std::optional<tape::Mark> title = m_tape->titleAt(m_pendingStart)) {
      options.initialTitle = title->title;
    }
    m_sectionStart = m_pendingStart;
    m_titlesUpTo = m_pendingStart;
    m_recorder = std::make_unique<recording::SplitRecorder>(
        std::move(options),
        [](const recording::RecordedFile& file) {
          say("file: %s (bytes %llu-%llu)\n", utf8(file.path).c_str(), static_cast<unsigned long long>(file.firstByte),
              static_cast<unsigned long long>(file.endByte));
        },
        [this](const recording::RecordingError& error) {
          say("error: %s\n", error.message.c_str());
          m_failed = true;
        });
    return true;
  }

  std::shared_ptr<tape::Tape> m_tape;
  std::unique_ptr<tape::TapeCursor> m_cursor;
  recording::RecorderOptions m_base;  // dropPartialFirst: the first song is not kept unless whole
  std::string m_contentType;
  std::unique_ptr<recording::SplitRecorder> m_recorder;
  std::vector<std::uint8_t> m_pending;  // read from the tape, not yet handed to a recorder
  std::uint64_t m_pendingStart = 0;     // its stream offset
  std::uint64_t m_sectionStart = 0;
  std::uint64_t m_titlesUpTo = 0;  // title marks up to here are the recorder's
  int m_sections = 0;
  bool m_failed = false;
};

std::atomic<bool> g_tapeStopped{false};

int record(const RecordOptions& options, const std::atomic<bool>& interrupted) {
  std::error_code error;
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
  engine::setTapeConfig({cliTapeFolder(), tape::kMaxMinutes, kRecordTapeBytes});
  const engine::Handle stream = engine::streamCreateUrl(options.url.c_str(), 0, nullptr, nullptr);
  const std::shared_ptr<tape::Tape> streamTape = stream ? engine::channelGetTape(stream) : nullptr;
  if (!stream || !streamTape || !engine::channelPlay(stream)) {
    const engine::ErrorCode code = engine::errorGetCode();
    say("error: cannot record the stream: %s (error code %d)\n", engine::errorName(code), static_cast<int>(code));
    engine::release();
    return 1;
  }
  engine::channelSetSync(stream, engine::SyncType::End, &onEnd, nullptr);
  say("recording\n");

  recording::RecorderOptions base;
  base.folder = options.dir;
  base.station = headerValue(stream, "icy-name").value_or(hostOf(options.url));
  base.stationLink = options.url;
  base.dropPartialFirst = !options.keepFirst;
  TapeRecording taping(streamTape, std::move(base), headerValue(stream, "content-type").value_or(std::string()));
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(options.seconds * 1000));
  while (!interrupted && !g_streamEnded && !g_tapeStopped && !taping.failed() &&
         std::chrono::steady_clock::now() < until) {
    taping.pump(std::chrono::milliseconds(1000));
  }
  // What the decoder has read is all there is: the tape is complete once the stream is gone.
  engine::streamFree(stream);
  taping.finish();
  const bool failed = taping.failed() || g_tapeStopped;
  engine::release();
  return failed ? 1 : 0;
}

bool parseSeconds(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && end != text && *end == '\0' && out > 0 && out <= 1e7;
}

}  // namespace

std::string cliTapeFolder() {
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  return utf8((error ? std::filesystem::path(".") : temporary) / "quorventale-cli");
}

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
      options.dir = std::filesystem::path(std::u8string(dir.begin(), dir.end()));
      haveDir = !dir.empty();
    } else {
      usable = false;
    }
  }
  if (!usable || !haveSeconds || !haveDir) {
    std::fputs(kRecordUsage, stderr);
    return 2;
  }
  options.url = argv[2];
  return record(options, interrupted);
}
