#pragma once
// The recording tests' fixture: a controller playing from the local server, its recording control
// watched, and the tape's bytes to compare the files with.

#include "engine_test_support.h"
#include "playback_controller.h"
#include "recording_control.h"
#include "settings/settings_model.h"
#include "stations/station_list.h"
#include "stream_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace recording_test {

using qv::playback::PlaybackController;
using qv::playback::PlaybackState;
using qv::playback::RecordingControl;
namespace engine = qv::engine;
namespace tape = qv::engine::tape;

inline bool waitFor(const std::function<bool()>& done, int ms = 15000) {
  const QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

inline std::string fileBytes(const QString& path) {
  std::ifstream file(std::filesystem::path(path.toStdString()), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

//! The audio of an MP3 file: what follows its ID3v2 tag.
inline std::string mp3Audio(const std::string& file) {
  if (file.size() < 10 || file.compare(0, 3, "ID3") != 0) {
    return file;
  }
  std::size_t size = 0;
  for (int i = 6; i < 10; ++i) {
    size = (size << 7) | (static_cast<unsigned char>(file[static_cast<std::size_t>(i)]) & 0x7f);
  }
  const std::size_t footer = (static_cast<unsigned char>(file[5]) & 0x10) != 0 ? 10 : 0;
  return file.substr(std::min(file.size(), 10 + size + footer));
}

//! Everything the tape holds now, from its start; `start` is the stream offset of the first byte.
inline std::string tapeBytes(tape::Tape& source, std::uint64_t& start) {
  source.waitWritten(std::chrono::seconds(2));
  const std::unique_ptr<tape::TapeCursor> cursor = source.openCursor(0);
  start = cursor->position();
  const std::uint64_t end = source.endOffset();
  std::string bytes;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (int round = 0; round < 10000 && start + bytes.size() < end; ++round) {
    std::size_t got = 0;
    if (cursor->read(buffer.data(), buffer.size(), got, std::chrono::milliseconds(100)) !=
        tape::TapeCursor::Status::Data) {
      break;
    }
    bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
  return bytes;
}

//! Where a recorded file's audio lies in the stream, and the title marks around it.
struct Placed {
  std::uint64_t first = 0;  // stream offset of its first byte
  std::uint64_t end = 0;
  std::optional<tape::Mark> songMark;  // the title mark in force at its first byte
  std::optional<tape::Mark> nextMark;  // the first title mark after it began
};

// The longest MP3 frame: a cut falls within one frame after its mark.
inline constexpr std::uint64_t kFrameBytes = 1441;

// The station loops a short file, so the same bytes recur: a file is placed only where it starts
// within one frame after a title mark, where a recorder may cut.
inline std::optional<Placed> place(const std::string& audio, const std::string& onTape, std::uint64_t tapeStart,
                                   const std::vector<tape::Mark>& marks) {
  if (audio.empty()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i].kind != tape::MarkKind::Title || marks[i].offset < tapeStart) {
      continue;
    }
    for (std::uint64_t after = 0; after < kFrameBytes; ++after) {
      const std::uint64_t at = marks[i].offset - tapeStart + after;
      if (at + audio.size() > onTape.size() || onTape.compare(at, audio.size(), audio) != 0) {
        continue;
      }
      Placed placed;
      placed.first = tapeStart + at;
      placed.end = placed.first + audio.size();
      placed.songMark = marks[i];
      for (std::size_t j = i + 1; j < marks.size(); ++j) {
        if (marks[j].kind == tape::MarkKind::Title) {
          placed.nextMark = marks[j];
          break;
        }
      }
      return placed;
    }
  }
  return std::nullopt;
}

class Recordings : public ::testing::Test {
 protected:
  virtual bool captureOutput() const { return true; }

  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(cache.isValid() && folder.isValid());
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    if (captureOutput()) {
      output.emplace();
    } else if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) {
      qputenv("SDL_AUDIODRIVER", "dummy");  // no sound card on a test machine
    }
    session.emplace(-1, 44100);
    ASSERT_TRUE(session->ok);
    controller = std::make_unique<PlaybackController>(stations, settings);
    settings.set(qv::settings::RecordingFolder, folder.path() + QStringLiteral("/Songs"));
    RecordingControl& control = controller->recording();
    control.setSettle(std::chrono::milliseconds(300));
    QObject::connect(&control, &RecordingControl::fileSaved, [this](const QString& path) { saved.append(path); });
    QObject::connect(&control, &RecordingControl::failed, [this](const QString& message) { failures.append(message); });
    QObject::connect(&control, &RecordingControl::said, [this](const QString& message) { said.append(message); });
    QObject::connect(&control, &RecordingControl::stateChanged, [this](bool keeping, bool recording) {
      states.push_back({keeping, recording});
    });
  }
  void TearDown() override {
    if (controller) {
      controller->shutDown();
    }
    controller.reset();
    session.reset();
    output.reset();
    qunsetenv("XDG_CACHE_HOME");
  }

  void playStation(const char* path, const QString& name = QStringLiteral("Local")) {
    stations.replaceAll({{name, QString::fromStdString(server.url(path)), {}, {}}});
    stations.CurrentStation = 0;
    controller->play();
    ASSERT_TRUE(waitFor([&] { return controller->state() == PlaybackState::Playing; }));
  }

  StreamServer server;
  QTemporaryDir cache;
  QTemporaryDir folder;
  std::optional<engine_test::Capture> output;
  std::optional<engine_test::Session> session;
  qv::stations::StationList stations;
  qv::settings::SettingsModel settings;
  std::unique_ptr<PlaybackController> controller;
  QStringList saved;
  QStringList failures;
  QStringList said;
  std::vector<std::pair<bool, bool>> states;
};

}  // namespace recording_test
