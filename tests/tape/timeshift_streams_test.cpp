// Timeshift on the tape, heard at SDL's disk output: stations that send a tone whose frequency
// steps every second (300 + 120*k Hz in second k of 16), so where the stream is is read from the
// audio itself.

#include "engine_test_support.h"
#include "stream_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace engine_test;
using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kSteps = 16;
constexpr std::size_t kBlock = kRate / 100;  // 10 ms
// An MP3 frame (26 ms), and the 10 ms blocks the analysis reads on both sides of a jump.
constexpr double kWithinAFrame = 0.026 + 0.02;

//! A stretch of one step of the tone (k 0..15), or of silence (k -1).
struct StepRun {
  int k;
  std::size_t start;  // frame of the output
  std::size_t frames;
};

//! The output as runs of steps; blocks that are neither a step nor silence (the few milliseconds
//! where the audio jumps) are left out.
std::vector<StepRun> stepRuns(const std::vector<float>& stereo) {
  std::vector<StepRun> runs;
  const std::size_t frames = stereo.size() / 2;
  for (std::size_t at = 0; at + kBlock <= frames; at += kBlock) {
    float peak = 0;
    std::vector<double> crossings;
    for (std::size_t i = at; i < at + kBlock; ++i) {
      const float now = stereo[i * 2];
      peak = std::max(peak, std::fabs(now));
      if (i > at && stereo[(i - 1) * 2] < 0 && now >= 0) {
        const float before = stereo[(i - 1) * 2];
        crossings.push_back(static_cast<double>(i - 1) + before / (before - now));
      }
    }
    int k = -2;
    if (peak < 0.01f) {
      k = -1;
    } else if (crossings.size() >= 2) {
      const double hz = static_cast<double>(crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
      const int step = static_cast<int>(std::lround((hz - 300.0) / 120.0));
      if (step >= 0 && step < kSteps && std::fabs(hz - (300.0 + 120.0 * step)) < 30.0) {
        k = step;
      }
    }
    if (k == -2) {
      continue;
    }
    if (!runs.empty() && runs.back().k == k && runs.back().start + runs.back().frames + 3 * kBlock >= at) {
      runs.back().frames = at + kBlock - runs.back().start;
    } else {
      runs.push_back({k, at, kBlock});
    }
  }
  // Runs of a block or two are where the audio jumps.
  std::erase_if(runs, [](const StepRun& run) { return run.k >= 0 && run.frames < 3 * kBlock; });
  return runs;
}

//! Where the audio jumps (a seek, a pause, a return to live): the stream position (in seconds,
//! 0..16) heard last before and first after. A run that starts on a step's start ends at its
//! position; one that ends on the next step's start begins at its.
struct Jump {
  double before;
  double after;
  std::size_t atFrame;
  bool silenceBetween;
  //! The looping file starts again right before or after: its first samples (the encoder's
  //! priming) blur the position by a few tens of milliseconds.
  bool nearWrap = false;
};
std::vector<Jump> jumps(const std::vector<StepRun>& runs) {
  std::vector<Jump> out;
  std::size_t previous = SIZE_MAX;  // the last run of audio
  bool silence = false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].k < 0) {
      silence = previous != SIZE_MAX;
      continue;
    }
    if (previous != SIZE_MAX) {
      const StepRun& a = runs[previous];
      const StepRun& b = runs[i];
      const bool adjacent = b.start <= a.start + a.frames + 3 * kBlock;
      const Jump jump{a.k + static_cast<double>(a.frames) / kRate, b.k + 1 - static_cast<double>(b.frames) / kRate,
                      b.start, silence};
      // Where the looping file starts again, its encoder's first samples make a small step of
      // their own: no jump.
      const bool wrap = a.k == kSteps - 1 && b.k == 0 && b.start <= a.start + a.frames + 8 * kBlock;
      if (!(adjacent && !silence && b.k == (a.k + 1) % kSteps) && !wrap) {
        out.push_back(jump);
        out.back().nearWrap = (b.k == kSteps - 1) || (a.k == 0 && previous > 0 && runs[previous - 1].k == kSteps - 1);
      }
    }
    previous = i;
    silence = false;
  }
  return out;
}

//! `value` folded into (-8, 8]: a difference of stream positions of the looping station.
double folded(double value) {
  double out = std::fmod(value, kSteps);
  out += out <= -kSteps / 2.0 ? kSteps : 0;
  out -= out > kSteps / 2.0 ? kSteps : 0;
  return out;
}

engine::TimeshiftPosition positionOf(engine::Handle stream) {
  engine::TimeshiftPosition position;
  EXPECT_TRUE(engine::channelGetTimeshift(stream, &position));
  return position;
}

class Timeshift : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = new StreamServer(); }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_server->ok()) << s_server->error();
    ASSERT_TRUE(m_session.ok);
    ASSERT_TRUE(engine::setTapeConfig({m_cache.path().toStdString(), 30, 0}));
  }
  void TearDown() override { engine::setTapeConfig({}); }

  engine::Handle play(const std::string& path) {
    const engine::Handle stream = engine::streamCreateUrl(s_server->url(path).c_str(), 0, nullptr, nullptr);
    EXPECT_NE(stream, 0u) << path << ": " << engine::errorName(engine::errorGetCode());
    if (stream) {
      EXPECT_TRUE(engine::channelPlay(stream));
    }
    return stream;
  }

  static StreamServer* s_server;
  QTemporaryDir m_cache;
  Capture m_capture;  // before the session: the output opens on the disk driver
  Session m_session{-1, kRate};
};

StreamServer* Timeshift::s_server = nullptr;

struct StationCase {
  const char* name;
  const char* path;
  std::chrono::seconds pause;  // long enough for 10 s more on the tape than heard
};

// Per station: a pause goes on from the sample where it stopped (no gap, no repeat) and is
// then as far behind live; forward and back 10 s land 10 s from the audio heard (within a frame and
// the 10 ms the analysis reads in); the title is the one of the place; Live returns to the edge.
// The ICY stations send at four times their rate, so the tape runs far ahead meanwhile; the HLS
// station sends in real time, so its pause is longer.
TEST_F(Timeshift, PauseSeekAndLiveAtTheDiskOutput) {
  const StationCase cases[] = {
      {"ICY MP3", "/icy/steps.mp3?metaint=8000&rate=64000&titles=One|Two|Three&every=1", 5s},
      {"Ogg Vorbis", "/icy/steps.ogg?rate=64000", 5s},
      {"HLS", "/hls/live/hls_steps.m3u8", 10s},
  };
  for (const StationCase& station : cases) {
    SCOPED_TRACE(station.name);
    const std::size_t firstFrame = m_capture.samples().size() / 2;
    const engine::Handle stream = play(station.path);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(waitUntil([&] { return engine::channelIsActive(stream) == engine::ChannelState::Playing; }, 5s));
    std::this_thread::sleep_for(2s);

    ASSERT_TRUE(engine::channelPause(stream));
    std::this_thread::sleep_for(station.pause);
    ASSERT_TRUE(engine::channelPlay(stream));
    engine::TimeshiftPosition resumed = positionOf(stream);
    EXPECT_TRUE(resumed.available);
    EXPECT_FALSE(resumed.live);
    EXPECT_GE(resumed.behindSeconds, static_cast<double>(station.pause.count()) - 0.2);
    std::this_thread::sleep_for(1500ms);

    ASSERT_TRUE(engine::channelSeek(stream, 10.0)) << engine::errorName(engine::errorGetCode());
    const engine::TimeshiftPosition forward = positionOf(stream);
    EXPECT_FALSE(forward.live);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(engine::channelSeek(stream, -10.0));
    const engine::TimeshiftPosition back = positionOf(stream);
    EXPECT_FALSE(back.movedToOldest);
    std::this_thread::sleep_for(1500ms);
    const engine::TimeshiftPosition beforeLive = positionOf(stream);
    ASSERT_TRUE(engine::channelGoLive(stream));
    EXPECT_TRUE(positionOf(stream).live);
    std::this_thread::sleep_for(1500ms);
    engine::streamFree(stream);

    const std::vector<float> all = m_capture.samples();
    const std::vector<float> heard(all.begin() + static_cast<std::ptrdiff_t>(firstFrame * 2), all.end());
    const std::vector<Jump> found = jumps(stepRuns(heard));
    std::string seen;
    for (const Jump& jump : found) {
      seen += std::to_string(jump.before) + " -> " + std::to_string(jump.after) + "; ";
    }
    std::string runText;
    for (const StepRun& run : stepRuns(heard)) {
      runText += std::to_string(run.k) + "@" + std::to_string(run.start / kBlock) + "+" +
                 std::to_string(run.frames / kBlock) + " ";
    }
    ASSERT_EQ(found.size(), 4u) << "pause, forward, back, live: " << seen << "\nruns: " << runText;
    // The pause: silence, then the very next sample.
    EXPECT_TRUE(found[0].silenceBetween);
    EXPECT_NEAR(folded(found[0].after - found[0].before), 0.0, kWithinAFrame);
    for (const auto& [jump, seconds] : {std::pair{found[1], 10.0}, std::pair{found[2], -10.0}}) {
      // A jump across the file's restart also spans what the loop has beyond 16 s (an encoder's
      // padding, ffmpeg's last HLS segment of 23 ms).
      const bool acrossWrap = jump.before + seconds >= kSteps || jump.before + seconds < 0;
      EXPECT_NEAR(folded(jump.after - jump.before - seconds), 0.0, jump.nearWrap || acrossWrap ? 0.15 : kWithinAFrame)
          << seconds << " from " << jump.before;
    }
    // Live: heard at once, ahead of where it was, and on without a stall (an HLS station's next
    // segment comes only when it is published).
    EXPECT_GT(beforeLive.behindSeconds, 1.0);
    const std::vector<StepRun> runs = stepRuns(heard);
    std::size_t liveStart = 0;  // silence before the first audio at live
    std::size_t liveStall = 0;  // silence after it
    std::size_t liveAudio = 0;
    for (const StepRun& run : runs) {
      if (run.start + run.frames > found[3].atFrame - kBlock * 3) {
        if (run.k >= 0) {
          liveAudio += run.frames;
        } else {
          (liveAudio == 0 ? liveStart : liveStall) += run.frames;
        }
      }
    }
    EXPECT_LT(liveStart, kRate * 3u / 4u);  // generous: ThreadSanitizer slows the decoder down
    // An HLS station that waits for its next segment stalls for most of it (0.8 s here); under
    // ThreadSanitizer the slowed threads leave up to about half a second. The unoptimised
    // AddressSanitizer build decodes too slowly to tell the two apart: there the bound only
    // catches a return to live that hangs.
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t kStallLimit = kRate * 2u;
#else
    constexpr std::size_t kStallLimit = kRate * 7u / 10u;
#endif
    EXPECT_LT(liveStall, kStallLimit);
    EXPECT_GT(liveAudio, kRate * 13u / 10u);

    if (std::string(station.name) == "HLS") {
      // The segment heard (2 s each) is the one the title names ("... seq S"): the server plays
      // file S modulo the files of the set (ffmpeg leaves a last one of a few milliseconds).
      std::ifstream list(std::string(QV_FIXTURES_DIR) + "/hls_steps.m3u8");
      int files = 0;
      for (std::string line; std::getline(list, line);) {
        files += line.ends_with(".ts") ? 1 : 0;
      }
      ASSERT_GE(files, 8);
      for (const auto& [jump, position] : {std::pair{found[1], forward}, std::pair{found[2], back}}) {
        const double at = std::fmod(jump.after + kSteps, kSteps);
        if (std::fabs(at / 2 - std::round(at / 2)) * 2 < 0.1) {
          continue;  // too near a segment's start to tell
        }
        const std::size_t seq = position.title.rfind(' ');
        ASSERT_NE(seq, std::string::npos) << position.title;
        EXPECT_EQ(std::stoi(position.title.substr(seq + 1)) % files, static_cast<int>(at / 2)) << position.title;
      }
    }
  }
}

// A pause longer than what the tape keeps: play goes on at the oldest audio kept and says so.
TEST_F(Timeshift, PausePastTheTapesBound) {
  engine::setTapeConfig({});
  ASSERT_TRUE(engine::setTapeConfig({m_cache.path().toStdString(), 1, 96 * 1024}));
  // 96 KiB: 6 s of the station's 128 kbit/s, which sends at its real rate after a burst of 2 s.
  const engine::Handle stream = play("/icy/steps.mp3");
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(waitUntil([&] { return engine::channelIsActive(stream) == engine::ChannelState::Playing; }, 5s));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(engine::channelPause(stream));
  std::this_thread::sleep_for(7s);
  ASSERT_TRUE(engine::channelPlay(stream));
  const engine::TimeshiftPosition position = positionOf(stream);
  EXPECT_TRUE(position.movedToOldest);
  EXPECT_FALSE(position.live);
  EXPECT_LE(position.behindSeconds, position.extentSeconds + 0.1);
  EXPECT_LT(position.positionSeconds, 0.5);
  const std::size_t resumedAt = m_capture.samples().size() / 2;
  // The tape goes on dropping its oldest audio under the player: the position stays within it.
  for (int round = 0; round < 8; ++round) {
    std::this_thread::sleep_for(200ms);
    const engine::TimeshiftPosition now = positionOf(stream);
    EXPECT_LE(now.positionSeconds, now.extentSeconds + 0.1);
    // What the player has read ahead may be gone from the tape already: a second or so.
    EXPECT_LE(now.behindSeconds, now.extentSeconds + 1.5);
  }
  engine::streamFree(stream);
  const std::vector<float> all = m_capture.samples();
  const std::vector<float> after(all.begin() + static_cast<std::ptrdiff_t>(resumedAt * 2), all.end());
  std::size_t steps = 0;
  for (const StepRun& run : stepRuns(after)) {
    steps += run.k >= 0 ? run.frames : 0;
  }
  EXPECT_GT(steps, static_cast<std::size_t>(kRate));  // it plays on, not silence
}

// Without a tape, pause and play mean what they did, and there is nothing to seek on.
TEST_F(Timeshift, WithoutATapeNothingToSeek) {
  engine::setTapeConfig({});
  const engine::Handle stream = play("/icy/steps.mp3");
  ASSERT_NE(stream, 0u);
  EXPECT_FALSE(engine::channelSeek(stream, -10.0));
  EXPECT_EQ(engine::errorGetCode(), engine::ErrorCode::NotAvailable);
  EXPECT_FALSE(engine::channelGoLive(stream));
  engine::TimeshiftPosition position;
  ASSERT_TRUE(engine::channelGetTimeshift(stream, &position));
  EXPECT_FALSE(position.available);
  EXPECT_TRUE(engine::channelPause(stream));
  EXPECT_EQ(engine::channelIsActive(stream), engine::ChannelState::Paused);
  EXPECT_TRUE(engine::channelPlay(stream));
  EXPECT_NE(engine::channelIsActive(stream), engine::ChannelState::Paused);
  engine::streamFree(stream);
}

}  // namespace
