// quorventale-cli: the player's command-line tool.
#include "cli_directory.h"
#include "cli_playlists.h"
#include "cli_record.h"
#include "cli_say.h"
#include "engine.h"
#include "icy_title.h"
#include "reconnect_policy.h"
#include "title_text.h"
#include "version.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace engine = qv::engine;

namespace {

// Printed to standard output for --help and to standard error, with exit status 2, whenever main
// cannot match the arguments to a command.
constexpr char kUsage[] =
    "Usage: quorventale-cli --version\n"
    "       quorventale-cli --help\n"
    "       quorventale-cli probe URL\n"
    "       quorventale-cli play URL [--seconds N] [--volume P] [--rate HZ] [--reconnect] [--tape MINUTES]\n"
    "                                [--timeshift]\n"
    "       quorventale-cli record URL --seconds N --dir D [--keep-first]\n"
    "       quorventale-cli import FILE\n"
    "       quorventale-cli convert IN OUT\n"
    "       quorventale-cli search TERM [--tag T] [--country CC] [--limit N]\n"
    "       quorventale-cli check FILE\n"
    "\n"
    "probe prints the server's status line, headers and tags, then exits.\n"
    "play plays through the default output (N seconds, or until the stream ends) at volume P\n"
    "(0..100, default 100), and prints every sync, title change and error as it happens. The output\n"
    "runs at HZ (default 48000, the rate of most streams and sound servers, so nothing is resampled).\n"
    "With --tape the station's last MINUTES (1..240) are kept on disk while it plays, as the player does.\n"
    "With --timeshift (a tape of 30 minutes unless --tape says otherwise) these letters on standard\n"
    "input, each followed by Enter, steer it: p pauses or plays on, b goes back 10 s, f forward 10 s,\n"
    "l back to live; each is answered with the position (how far behind live) and its title.\n"
    "record plays the station for N seconds (or until it ends) and writes one file per title into the\n"
    "folder D, in the stream's own format, printing each file as it is closed. The song playing when\n"
    "recording starts is left out, as it is not whole, unless --keep-first is given.\n"
    "import prints the stations of a playlist (m3u, m3u8, txt, lnk, pls, ini, xspf, xml or a zip of them),\n"
    "one a line: name, link, tag and logo separated by tabs; links that are not http or https are left\n"
    "out with one message.\n"
    "convert reads IN the same way and writes its stations to OUT, as INI (.ini) or PLS (.pls).\n"
    "A file that cannot be read ends with a message and exit status 1.\n"
    "With --reconnect a stream that ends by itself is opened again after 1, 2, 4, 8, 16, then 30 s,\n"
    "until it plays or 10 attempts or 5 minutes have passed.\n"
    "search asks the community station directory and prints one station a line: name, link, country,\n"
    "tags, codec and bitrate separated by tabs. check probes every station of a playlist file and\n"
    "prints each one's verdict (alive, dead with the reason, moved), name and link, and the\n"
    "directory's current link for a dead or moved one.\n";

using qv::cli::g_printMutex;
using qv::cli::say;

// Set only by onSignal; polled by probe's wait, waitFor, the play loop and the record command, so
// Ctrl+C ends each of them within one polling step. It is atomic because the handler and the loops
// run asynchronously to each other.
std::atomic<bool> g_interrupted{false};
// Set by onSync on the End sync, which can run outside the main thread; play reads it to leave its
// inner loop, and clears it before reconnecting.
std::atomic<bool> g_ended{false};

// Only stores the flag; the cleanup happens in the polling loops, which notice it within 2 to 250
// ms depending on the loop.
void onSignal(int) {
  g_interrupted = true;
}

// Reads the engine's current error code, so callers call it before engine::release. It returns 1
// so a caller can pass it straight on as the exit status.
int failure(const char* what) {
  const engine::ErrorCode code = engine::errorGetCode();
  say("error: %s: %s (error code %d)\n", what, engine::errorName(code), static_cast<int>(code));
  return 1;
}

// The list is a run of NUL-terminated strings closed by an empty one; each step skips a string and
// its terminator. For "a\0bc\0\0" it prints "  a" and "  bc". A null list prints nothing, not even
// the heading. It uses printf without the say lock, so callers hold g_printMutex.
void printList(const char* name, const char* list) {
  if (!list) {
    return;
  }
  std::printf("%s:\n", name);
  for (const char* line = list; *line; line += std::strlen(line) + 1) {
    std::printf("  %s\n", line);
  }
}

// The status code of the newest answer, for the reconnection's choice after a failed open.
std::atomic<int> g_lastStatus{0};

// Passed to streamCreateUrl as the download callback. Besides printing, it keeps the answer's
// status code for reconnect, which hands it to the policy after a failed open.
void onDownload(const char* headers, std::uint32_t, void*) {
  say("status: %s\n", headers);
  g_lastStatus = qv::playback::statusCodeOf(headers);
}

// One callback serves every sync type: openStream stores the SyncType as the user pointer, and it
// is cast back here. It prints through say, so its lines stay whole against the main thread's.
void onSync(engine::Handle, engine::Handle stream, std::uint32_t data, void* user) {
  const auto type = static_cast<engine::SyncType>(reinterpret_cast<std::uintptr_t>(user));
  switch (type) {
    case engine::SyncType::Meta: {
      const engine::TagText meta = engine::channelGetTags(stream, engine::Tag::Meta);
      // With no META tag, the text is empty, and so is the title printed below.
      const std::string text = meta ? *meta : std::string();
      say("sync META: %s\n", text.c_str());
      // A block without the field prints an empty title.
      const std::string_view title = engine::icyStreamTitle(text).value_or(std::string_view());
      say("title: %s\n", std::string(engine::cutTitle(title)).c_str());
      break;
    }
    case engine::SyncType::OggChange: {
      say("sync OGG_CHANGE\n");
      if (const engine::TagText list = engine::channelGetTags(stream, engine::Tag::Ogg)) {
        std::lock_guard lock(g_printMutex);
        // The lock is held around the whole list so that no other say line lands between the
        // heading and its entries.
        printList("ogg comments", list->c_str());
      }
      break;
    }
    case engine::SyncType::Stall:
      // Here data 0 means the stream stalled, and any other value means it resumed.
      say("sync STALL %s\n", data == 0 ? "stalled" : "resumed");
      break;
    case engine::SyncType::End:
      say("sync END\n");
      // Play's inner loop sees this and frees the stream; with --reconnect it then tries to open
      // it again.
      g_ended = true;
      break;
    case engine::SyncType::HlsSegment:
      say("sync HLS_SEGMENT\n");
      break;
  }
}

// Holds the print lock across all lines so that engine callbacks cannot interleave with them.
// These lines carry no timestamp, and missing tag lists are skipped. The explicit flush matches
// what say does, since printf alone may buffer.
void printTagsAndInfo(engine::Handle stream) {
  std::lock_guard lock(g_printMutex);
  const auto printTag = [stream](const char* title, engine::Tag tag) {
    const engine::TagText list = engine::channelGetTags(stream, tag);
    printList(title, list ? list->c_str() : nullptr);
  };
  printTag("ICY headers", engine::Tag::Icy);
  printTag("HTTP headers", engine::Tag::Http);
  if (const engine::TagText meta = engine::channelGetTags(stream, engine::Tag::Meta)) {
    std::printf("META: %s\n", meta->c_str());
  }
  printTag("OGG comments", engine::Tag::Ogg);
  engine::ChannelInfo info;
  if (engine::channelGetInfo(stream, &info)) {
    std::printf("format: %s, %d Hz, %d channels, %d kbit/s\n", info.codec, info.rateHz, info.channels,
                info.bitrateKbps);
  }
  std::fflush(stdout);
}

// Opens the stream without playing it, prints what the server sent, and exits 0 even if no
// metadata block came. A failed init or open returns 1 through failure.
int probe(const char* url) {
  if (!engine::init(0, 44100)) {
    return failure("cannot set up the engine");
  }
  const engine::Handle stream = engine::streamCreateUrl(url, 0, &onDownload, nullptr);
  if (!stream) {
    const int status = failure("cannot open the stream");
    engine::release();
    return status;
  }
  // The first ICY metadata block follows the first icy-metaint bytes; wait a little for it.
  const engine::TagText icy = engine::channelGetTags(stream, engine::Tag::Icy);
  const engine::TagText http = engine::channelGetTags(stream, engine::Tag::Http);
  // Waiting only makes sense when the server announced a metadata interval. This looks for an
  // "icy-metaint:" line (12 characters, case-sensitive) in the ICY headers, then in the HTTP
  // headers.
  const bool metadataExpected = [&] {
    for (const engine::TagText& list : {icy, http}) {
      for (const char* line = list ? list->c_str() : nullptr; line && *line; line += std::strlen(line) + 1) {
        if (std::strncmp(line, "icy-metaint:", 12) == 0) {
          return true;
        }
      }
    }
    return false;
  }();
  // The wait polls every 20 ms. It stops at the first META tag, after 3 s, or on interrupt,
  // whichever comes first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (metadataExpected && !engine::channelGetTags(stream, engine::Tag::Meta) &&
         std::chrono::steady_clock::now() < deadline && !g_interrupted) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  printTagsAndInfo(stream);
  engine::streamFree(stream);
  engine::release();
  return 0;
}

//! Opens `url` with the syncs and the volume set; 0 with the engine's error code on failure.
engine::Handle openStream(const char* url, int volumePercent) {
  // This is cleared before each open, so a failure without any HTTP answer reports status 0 rather
  // than the previous attempt's code.
  g_lastStatus = 0;
  const engine::Handle stream = engine::streamCreateUrl(url, 0, &onDownload, nullptr);
  if (!stream) {
    return 0;
  }
  say("connected\n");
  printTagsAndInfo(stream);
  // Each of the five types is registered with its own value as the user pointer, which onSync
  // decodes.
  for (auto type : {engine::SyncType::Meta, engine::SyncType::OggChange, engine::SyncType::Stall, engine::SyncType::End,
                    engine::SyncType::HlsSegment}) {
    engine::channelSetSync(stream, type, &onSync,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(static_cast<int>(type))));
  }
  // Percent maps to the engine's 0..1 scale: 75 becomes 0.75.
  engine::channelSetAttribute(stream, engine::Attribute::Volume, static_cast<float>(volumePercent) / 100.0f);
  return stream;
}

//! Sleeps for `wait`, or less when interrupted or the play time runs out; false then.
bool waitFor(std::chrono::milliseconds wait, std::chrono::steady_clock::time_point until) {
  // Sleeps until the earlier of now+wait and `until`, in 10 ms steps. For example, with wait 4 s
  // and `until` 1 s away, it sleeps about 1 s and returns false, because the play time is over.
  const auto end = std::min(std::chrono::steady_clock::now() + wait, until);
  while (!g_interrupted && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !g_interrupted && std::chrono::steady_clock::now() < until;
}

// Filled by main from the command line. seconds 0 means no limit, and tapeMinutes 0 means no tape.
struct PlayOptions {
  double seconds = 0;
  int volumePercent = 100;
  int rateHz = 48000;
  bool reconnect = false;
  int tapeMinutes = 0;
  bool timeshift = false;
};

//! The letters read from standard input by a thread of their own, for the play loop.
class Commands {
 public:
  //! Starts the reader; it is left to end with the process, as a read of a terminal cannot be cut short.
  void start() {
    // Every character of a line except space, CR and tab is queued, so "pb" then Enter queues two
    // commands. Waiters are woken once per line.
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard lock(m_mutex);
        for (const char letter : line) {
          if (letter != ' ' && letter != '\r' && letter != '\t') {
            m_letters.push_back(letter);
          }
        }
        m_arrived.notify_all();
      }
    }).detach();
  }
  //! The next letter, waiting up to `wait`; 0 when none came.
  char next(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    // The predicate also covers letters queued before the call and spurious wakeups.
    m_arrived.wait_for(lock, wait, [this] { return !m_letters.empty(); });
    if (m_letters.empty()) {
      return 0;
    }
    const char letter = m_letters.front();
    m_letters.pop_front();
    return letter;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<char> m_letters;
};

void sayPosition(engine::Handle stream, const char* what) {
  engine::TimeshiftPosition position;
  // Prints the no-tape message when the position cannot be read or the tape has nothing yet.
  if (!engine::channelGetTimeshift(stream, &position) || !position.available) {
    say("%s: no tape to play from yet\n", what);
    return;
  }
  const char* state = engine::channelIsActive(stream) == engine::ChannelState::Paused ? "paused" : "playing";
  say("%s: %s, %s %.1f s behind live (tape %.1f s, at %.1f s)%s, title: %s\n", what, state,
      position.live ? "live," : "", position.behindSeconds, position.extentSeconds, position.positionSeconds,
      position.movedToOldest ? ", moved to the oldest audio kept" : "", position.title.c_str());
}

//! Carries out one letter of --timeshift.
void timeshiftCommand(engine::Handle stream, char letter) {
  // Each accepted command is answered with the new position through sayPosition. A failed seek
  // prints only the engine's error name.
  switch (letter) {
    case 'p':
      if (engine::channelIsActive(stream) == engine::ChannelState::Paused) {
        engine::channelPlay(stream);
        sayPosition(stream, "play");
      } else {
        engine::channelPause(stream);
        sayPosition(stream, "pause");
      }
      return;
    case 'b':
    case 'f':
      // The seek is relative to the current position: -10 s for b, +10 s for f.
      if (!engine::channelSeek(stream, letter == 'b' ? -10.0 : 10.0)) {
        say("%s: %s\n", letter == 'b' ? "back" : "forward", engine::errorName(engine::errorGetCode()));
        return;
      }
      sayPosition(stream, letter == 'b' ? "back 10 s" : "forward 10 s");
      return;
    case 'l':
      engine::channelGoLive(stream);
      sayPosition(stream, "live");
      return;
    default:
      say("unknown command '%c' (p, b, f or l)\n", letter);
  }
}

//! After the stream ended: opens it again as the reconnection rule says. Returns the new stream,
//! or 0 when the attempts are spent, a failure will not heal, or the user or the time ended it.
engine::Handle reconnect(const char* url, const PlayOptions& options, qv::playback::ReconnectPolicy& policy,
                         std::chrono::steady_clock::time_point until) {
  using qv::playback::ReconnectClock;
  // stationLost returns the first delay, or nothing when the policy will not retry at all.
  std::optional<std::chrono::milliseconds> wait = policy.stationLost(ReconnectClock::now());
  while (wait) {
    say("reconnecting (attempt %d) in %.1f s\n", policy.attempt(), static_cast<double>(wait->count()) / 1000.0);
    // Time running out or an interrupt ends the attempts without the "did not come back" message.
    if (!waitFor(*wait, until)) {
      return 0;
    }
    if (const engine::Handle stream = openStream(url, options.volumePercent)) {
      return stream;
    }
    const engine::ErrorCode code = engine::errorGetCode();
    say("attempt %d failed: %s (error code %d)\n", policy.attempt(), engine::errorName(code), static_cast<int>(code));
    // The policy receives both the engine's error and the last HTTP status, and returns the next
    // delay or nothing to give up.
    wait = policy.attemptFailed(code, g_lastStatus, ReconnectClock::now());
  }
  say("error: the station did not come back\n");
  return 0;
}

// The outer loop runs once per opened stream; the inner loop polls it until an interrupt, its end,
// or the time limit. The exit status is 1 on a failed start or play, and when reconnecting gave up
// while time remained and no interrupt came; otherwise it is 0.
int play(const char* url, const PlayOptions& options) {
  if (!engine::init(-1, options.rateHz, engine::OutputOnFirstPlay)) {
    return failure("cannot open the audio output");
  }
  Commands commands;
  // The reader thread is started only for --timeshift, so plain play never reads standard input.
  if (options.timeshift) {
    commands.start();
  }
  if (options.tapeMinutes > 0) {
    // The tape watch and configuration are set before the first openStream. Tape messages are
    // printed as errors.
    engine::setTapeWatch([](const std::string& message) { say("error: %s\n", message.c_str()); });
    engine::setTapeConfig({cliTapeFolder(), static_cast<std::uint32_t>(options.tapeMinutes), 0});
  }
  engine::Handle stream = openStream(url, options.volumePercent);
  if (!stream) {
    const int status = failure("cannot open the stream");
    engine::release();
    return status;
  }
  qv::playback::ReconnectPolicy policy;
  const auto start = std::chrono::steady_clock::now();
  // seconds 2.5 gives a limit of 2500 ms. seconds 0 gives time_point::max, which the loops never
  // reach.
  const auto until = options.seconds > 0
                         ? start + std::chrono::milliseconds(static_cast<long long>(options.seconds * 1000))
                         : std::chrono::steady_clock::time_point::max();
  int status = 0;
  while (stream != 0) {
    if (!engine::channelPlay(stream)) {
      status = failure("cannot play through the audio output");
      break;
    }
    // This is reset for each new stream, so policy.playing is told once per connection that
    // actually starts playing.
    bool playingSaid = false;
    while (!g_interrupted && !g_ended && std::chrono::steady_clock::now() < until) {
      if (!playingSaid && engine::channelIsActive(stream) == engine::ChannelState::Playing) {
        say("playing\n");
        playingSaid = true;
        policy.playing(qv::playback::ReconnectClock::now());
      }
      // Quick until the first sound (its time is reported), then rarely: the tool stays light. A
      // letter on standard input ends the wait at once.
      if (options.timeshift && playingSaid) {
        if (const char letter = commands.next(std::chrono::milliseconds(250))) {
          timeshiftCommand(stream, letter);
        }
        continue;
      }
      // A 2 ms poll reports "playing" promptly after the first sound; after that, 250 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(playingSaid ? 250 : 2));
    }
    engine::streamFree(stream);
    stream = 0;
    // Only a stream that ended by itself is reopened, and only with --reconnect, no interrupt and
    // time left. Otherwise stream stays 0 and the outer loop ends.
    if (g_ended && options.reconnect && !g_interrupted && std::chrono::steady_clock::now() < until) {
      g_ended = false;  // no callback of the freed stream runs any more
      stream = reconnect(url, options, policy, until);
      // Failure counts only when the policy gave up; running out of time or an interrupt during
      // the wait gives 0.
      status = stream == 0 && !g_interrupted && std::chrono::steady_clock::now() < until ? 1 : 0;
    }
  }
  engine::release();
  return status;
}

// The whole text must parse: "12abc" and "" are rejected, while "1e3" is accepted. Ranges are
// checked by the caller.
bool parseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && end != text && *end == '\0';
}

}  // namespace

// Commands are tried in a fixed order. The playlist and directory handlers each return a negative
// value when argv is not theirs. Signal handlers are installed only before the commands that loop
// (record, probe and play).
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    // The top byte of version() is printed as the major number and the next byte as the minor, so
    // 0x02040000 prints as 2.4.
    std::printf("quorventale-cli %s (engine %s %u.%u)\n", qv::kVersion, engine::kLibraryName, engine::version() >> 24,
                (engine::version() >> 16) & 0xFF);
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (const int status = runPlaylistCommand(argc, argv); status >= 0) {
    return status;
  }
  if (const int status = runDirectoryCommand(argc, argv); status >= 0) {
    return status;
  }
  std::signal(SIGINT, &onSignal);
  std::signal(SIGTERM, &onSignal);
  if (const int status = runRecordCommand(argc, argv, g_interrupted); status >= 0) {
    return status;
  }
  if (argc == 3 && std::strcmp(argv[1], "probe") == 0) {
    return probe(argv[2]);
  }
  if (argc >= 3 && std::strcmp(argv[1], "play") == 0) {
    double seconds = 0;
    double volume = 100;
    double rate = 48000;
    double tape = 0;
    bool reconnect = false;
    bool timeshift = false;
    // Each valued option writes into its double, within min..max inclusive. Volume, rate and tape
    // are later truncated to int, so --volume 55.9 plays at 55.
    struct Option {
      const char* name;
      double* value;
      double min;
      double max;
    };
    const Option options[] = {{"--seconds", &seconds, 0, 1e9},
                              {"--volume", &volume, 0, 100},
                              {"--rate", &rate, 8000, 192000},
                              {"--tape", &tape, 1, 240}};
    // Valued options consume two arguments. The two switches decrement i so that the net step is
    // one.
    for (int i = 3; i < argc; i += 2) {
      if (std::strcmp(argv[i], "--reconnect") == 0) {
        reconnect = true;
        --i;  // a switch without a value
        continue;
      }
      if (std::strcmp(argv[i], "--timeshift") == 0) {
        timeshift = true;
        --i;
        continue;
      }
      const Option* option = nullptr;
      for (const Option& candidate : options) {
        if (std::strcmp(argv[i], candidate.name) == 0) {
          option = &candidate;
        }
      }
      double value = 0;
      // An unknown option, a missing or non-numeric value, or one out of range (for example --rate
      // 4000) prints the usage to standard error and exits 2.
      if (!option || i + 1 >= argc || !parseNumber(argv[i + 1], value) || value < option->min || value > option->max) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      *option->value = value;
    }
    // Zero can only mean --tape was not given, because its minimum is 1; an explicit --tape is
    // kept.
    if (timeshift && tape == 0) {
      tape = 30;
    }
    return play(argv[2], {seconds, static_cast<int>(volume), static_cast<int>(rate), reconnect, static_cast<int>(tape),
                          timeshift});
  }
  // Reached for unknown commands and for probe with extra arguments.
  std::fputs(kUsage, stderr);
  return 2;
}
