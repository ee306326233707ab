/*
 * Records the playing station's tape to files on a worker thread, while the GUI thread keeps track
 * of two job ids: one job that keeps the current song and one that records until it is turned off.
 * start gathers the tape, folder, name pattern and content type into a job with a new id. The
 * worker opens a TapeRecording for each job, pumps every running one in turn, and closes those
 * that end by themselves or are ended by command. The worker's events go into a shared inbox, and
 * a queued call to drainEvents hands them to handle, which clears a job's id when its Ended
 * arrives. A station change, idle or error ends every job.
 */
#include "recording_control.h"

#include "engine.h"
#include "listening_texts.h"
#include "playback_controller.h"
#include "settings/settings_model.h"
#include "stations/station_entry.h"
#include "stream_opener.h"
#include "tape_recording.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcRecording, "qv.recording")

namespace qv::playback {

namespace {

namespace tape = qv::engine::tape;
namespace recording = qv::recording;

//! How long one pass waits for new bytes on a tape; also the most a command waits behind it.
constexpr std::chrono::milliseconds kPumpWait{100};

std::filesystem::path toPath(const QString& text) {
  // Goes through UTF-8 as char8_t, so the path is built from UTF-8 text rather than from the
  // system's narrow encoding.
  const QByteArray utf8 = text.toUtf8();
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

QString fromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

//! The text of language line `line`; its built-in English until a language has been applied.
QString text(const QString& translated, int line) {
  // A non-empty translation wins. Otherwise the result is the built-in text of the entry with a
  // matching line, or an empty string when no entry matches.
  if (!translated.isEmpty()) {
    return translated;
  }
  for (const qv::i18n::ListeningText& entry : qv::i18n::listeningTexts()) {
    if (entry.line == line) {
      return QString::fromUtf8(entry.builtIn);
    }
  }
  return {};
}

}  // namespace

//! What the worker tells the control, on the worker's thread.
struct RecordingEvent {
  enum class Kind : std::uint8_t { BeganBeforeTape, FileSaved, Failed, Ended };
  Kind kind = Kind::Ended;
  std::uint64_t job = 0;
  QString text;  // the file's path or the error
};

//! The thread that reads the tapes and writes the files. Commands come from the GUI thread through
//! m_commands, in order; events go back through the control's inbox. Each lock is a leaf and is never held
//! while a recording runs or an event is posted to the control's thread.
class RecordingWorker {
 public:
  using Post = std::function<void(RecordingEvent)>;

  explicit RecordingWorker(Post post) : m_post(std::move(post)), m_thread([this] { run(); }) {}
  // m_quit is set under the lock before the notify so that a waiting run wakes up. run then
  // carries out the queued commands, finishes every job and returns before join.
  ~RecordingWorker() {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  RecordingWorker(const RecordingWorker&) = delete;
  RecordingWorker& operator=(const RecordingWorker&) = delete;

  struct Start {
    std::uint64_t job = 0;
    std::shared_ptr<tape::Tape> tape;
    recording::TapeRecordingOptions options;
  };

  // A start carries end 0, and an end carries no start.
  void start(Start job) { command({std::move(job), 0}); }
  //! Ends job `job` (0: every job): its open file is closed and kept.
  void end(std::uint64_t job) { command({std::nullopt, job}); }
  // Atomic because the worker reads it in every finish while the GUI thread may change it.
  void setSettle(std::chrono::milliseconds settle) { m_settle.store(settle.count()); }

 private:
  //! A start, or else the end of a job; carried out in the order given.
  struct Command {
    std::optional<Start> start;
    std::uint64_t end = 0;
  };
  struct Running {
    std::uint64_t job;
    std::unique_ptr<recording::TapeRecording> recording;
  };

  void run() {
    for (;;) {
      std::vector<Command> commands;
      bool quit = false;
      {
        std::unique_lock lock(m_mutex);
        // With nothing running, the thread sleeps until a command or quit arrives. While
        // recordings run it does not wait here; the pumps below set the pace.
        if (m_running.empty()) {
          m_wake.wait(lock, [this] { return m_quit || !m_commands.empty(); });
        }
        // All pending commands are taken at once, so the lock is not held while they run.
        commands.swap(m_commands);
        quit = m_quit;
      }
      for (Command& command : commands) {
        if (command.start) {
          begin(std::move(*command.start));
        } else {
          finish(command.end);
        }
      }
      // Commands queued before quit are still carried out first.
      if (quit) {
        finish(0);
        return;
      }
      for (Running& running : m_running) {
        // When more than one recording runs, each pump is given 50 ms instead of 100 ms, which
        // shortens a pass over two jobs.
        running.recording->pump(m_running.size() > 1 ? kPumpWait / 2 : kPumpWait);
      }
      // A recording that ended by itself is finished and posts Ended, just like one ended by
      // command; erase returns the next element.
      for (auto it = m_running.begin(); it != m_running.end();) {
        if (it->recording->ended()) {
          const std::uint64_t job = it->job;
          it->recording->finish(std::chrono::milliseconds(m_settle.load()));
          it = m_running.erase(it);
          m_post({RecordingEvent::Kind::Ended, job, {}});
        } else {
          ++it;
        }
      }
    }
  }

  void begin(Start job) {
    std::error_code error;
    std::filesystem::create_directories(job.options.base.folder, error);
    // The result depends only on whether the folder exists afterwards. The message uses the error
    // code when one is set and otherwise says "not a folder".
    if (!std::filesystem::is_directory(job.options.base.folder, error)) {
      const std::string reason = error ? error.message() : std::string("not a folder");
      m_post({RecordingEvent::Kind::Failed, job.job,
              fromPath(job.options.base.folder) + QStringLiteral(" cannot be written: ") +
                  QString::fromStdString(reason)});
      // Failed is followed by Ended so the control clears the id it stored when the job started.
      m_post({RecordingEvent::Kind::Ended, job.job, {}});
      return;
    }
    const std::uint64_t id = job.job;
    auto taping = std::make_unique<recording::TapeRecording>(
        std::move(job.tape), std::move(job.options),
        [this, id](const recording::RecordedFile& file) {
          m_post({RecordingEvent::Kind::FileSaved, id, fromPath(file.path)});
        },
        [this, id](const recording::RecordingError& failure) {
          m_post({RecordingEvent::Kind::Failed, id, QString::fromStdString(failure.message)});
        });
    // handle shows this only when it belongs to the current keep-song job.
    if (taping->beganBeforeTape()) {
      m_post({RecordingEvent::Kind::BeganBeforeTape, id, {}});
    }
    m_running.push_back({id, std::move(taping)});
  }

  void command(Command next) {
    {
      std::lock_guard lock(m_mutex);
      m_commands.push_back(std::move(next));
    }
    m_wake.notify_all();
  }

  void finish(std::uint64_t job) {
    for (auto it = m_running.begin(); it != m_running.end();) {
      // Job 0 ends all running jobs, which quit and endAll rely on.
      if (job == 0 || it->job == job) {
        const std::uint64_t id = it->job;
        it->recording->finish(std::chrono::milliseconds(m_settle.load()));
        it = m_running.erase(it);
        m_post({RecordingEvent::Kind::Ended, id, {}});
      } else {
        ++it;
      }
    }
  }

  Post m_post;
  // 500 ms until setSettle changes it.
  std::atomic<std::int64_t> m_settle{500};
  std::mutex m_mutex;  // a leaf: the commands only
  std::condition_variable m_wake;
  std::vector<Command> m_commands;  // m_mutex
  bool m_quit = false;              // m_mutex
  std::vector<Running> m_running;   // the worker's own
  std::thread m_thread;             // last: it starts with everything above in place
};

//! The events of the worker on their way to the control's thread.
class RecordingInbox {
 public:
  void push(RecordingEvent event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
  }
  std::deque<RecordingEvent> take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_events, {});
  }

 private:
  std::mutex m_mutex;  // a leaf
  std::deque<RecordingEvent> m_events;
};

RecordingControl::RecordingControl(PlaybackController& controller, qv::settings::SettingsModel& settings,
                                   QObject* parent)
    : QObject(parent), m_controller(controller), m_settings(settings), m_inbox(std::make_shared<RecordingInbox>()) {
  // The events cross to this thread in our own queue; only the wake-up goes through Qt's.
  m_worker = std::make_unique<RecordingWorker>([this, inbox = m_inbox](RecordingEvent event) {
    inbox->push(std::move(event));
    QMetaObject::invokeMethod(this, "drainEvents", Qt::QueuedConnection);
  });
  connect(&controller, &PlaybackController::stationRequested, this,
          [this](int, const qv::stations::StationEntry& station) {
            // The old station's jobs are ended before its link is replaced; each job takes its own
            // copy of m_stationLink at start.
            endAll();
            m_stationLink = station.Link;
          });
  connect(&controller, &PlaybackController::stateChanged, this, [this](PlaybackState state) {
    // Other states leave running recordings alone.
    if (state == PlaybackState::Idle || state == PlaybackState::Error) {
      endAll();
    }
  });
}

RecordingControl::~RecordingControl() {
  // Closes and keeps the open files; the events that come meanwhile are not shown any more.
  m_worker.reset();
}

QString RecordingControl::defaultFolder() {
  QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // Falls back to a Music folder under the home folder when Qt gives no music location.
  if (music.isEmpty()) {
    music = QDir::homePath() + QStringLiteral("/Music");
  }
  return QDir(music).filePath(QStringLiteral("Quorventale"));
}

QString RecordingControl::folder() const {
  // A blank or whitespace-only setting means the default folder.
  const QString chosen = m_settings.value(qv::settings::RecordingFolder).trimmed();
  return chosen.isEmpty() ? defaultFolder() : chosen;
}

void RecordingControl::setSettle(std::chrono::milliseconds settle) {
  m_worker->setSettle(settle);
}

void RecordingControl::keepThisSong() {
  // Only one keep-song job runs at a time; asking again while it runs does nothing.
  if (m_keeping != 0) {
    return;
  }
  if (const std::uint64_t job = start(true); job != 0) {
    setState(job, m_recording);
  }
}

void RecordingControl::setRecording(bool on) {
  // Turning recording on while it is on, or off while it is off, does nothing.
  if (on == (m_recording != 0)) {
    return;
  }
  if (!on) {
    // Only the recording job ends; a keep-song job carries on. The id is cleared at once, without
    // waiting for its Ended.
    m_worker->end(m_recording);
    setState(m_keeping, 0);
    return;
  }
  if (const std::uint64_t job = start(false); job != 0) {
    setState(m_keeping, job);
  }
}

std::uint64_t RecordingControl::start(bool keepSong) {
  const qv::engine::Handle stream = m_controller.stream();
  std::shared_ptr<tape::Tape> source = stream != 0 ? qv::engine::channelGetTape(stream) : nullptr;
  // With no usable tape, or when the stream is not active, this reports the failure and returns 0,
  // which callers take as no job.
  if (!source || source->stopped() || source->closed() || !m_controller.streamActive()) {
    emit failed(text(qv::l_recordstopped, 145).arg(text(qv::l_recordnotape, 151)));
    return 0;
  }
  RecordingWorker::Start job;
  job.job = m_nextId++;
  job.tape = std::move(source);
  job.options.keepSong = keepSong;
  // Records where the tape stands now, as the count of bytes appended so far.
  job.options.startOffset = job.tape->appendedBytes();
  recording::RecorderOptions& base = job.options.base;
  base.folder = toPath(folder());
  base.station = m_controller.stationName().toStdString();
  base.stationLink = m_stationLink.toStdString();
  const QString pattern = m_settings.value(qv::settings::RecordingPattern).trimmed();
  if (!pattern.isEmpty()) {
    base.namePattern = pattern.toStdString();
  }
  // Dropping the partial first song applies only to plain recording; keep-song ignores that
  // setting.
  base.dropPartialFirst = !keepSong && m_settings.value(qv::settings::RecordingDropFirst);
  for (const QByteArray& line : headerLines(stream)) {
    // The header name is matched without regard to case. mid(13) skips the 13 characters of
    // "content-type:", and when several such lines exist the last one wins.
    if (line.toLower().startsWith("content-type:")) {
      job.options.contentType = line.mid(13).trimmed().toStdString();
    }
  }
  const std::uint64_t id = job.job;
  m_worker->start(std::move(job));
  return id;
}

void RecordingControl::endAll() {
  // When nothing runs, no command is sent and no signal is emitted.
  if (m_keeping == 0 && m_recording == 0) {
    return;
  }
  m_worker->end(0);
  setState(0, 0);
}

void RecordingControl::setState(std::uint64_t keeping, std::uint64_t recording) {
  // Only a change from on to off, or off to on, of either job emits a signal; replacing one id
  // with another stays silent.
  const bool changed = (keeping != 0) != (m_keeping != 0) || (recording != 0) != (m_recording != 0);
  m_keeping = keeping;
  m_recording = recording;
  if (changed) {
    emit stateChanged(isKeeping(), isRecording());
  }
}

void RecordingControl::drainEvents() {
  // take empties the whole queue under the inbox lock, so handle runs without holding it.
  for (const RecordingEvent& event : m_inbox->take()) {
    handle(event);
  }
}

void RecordingControl::handle(const RecordingEvent& event) {
  switch (event.kind) {
    case RecordingEvent::Kind::BeganBeforeTape:
      if (event.job == m_keeping) {
        emit said(text(qv::l_keepbeforetape, 146));
      }
      break;
    case RecordingEvent::Kind::FileSaved:
      qCInfo(lcRecording).noquote() << "saved" << event.text;
      emit fileSaved(event.text);
      break;
    case RecordingEvent::Kind::Failed:
      qCWarning(lcRecording).noquote() << "recording stopped:" << event.text;
      emit failed(text(qv::l_recordstopped, 145).arg(event.text));
      break;
    case RecordingEvent::Kind::Ended:
      // Only the slot whose id matches is cleared, so an Ended for an older job leaves a newer one
      // in place. For example, if recording job 5 is turned off and job 7 is started, Ended for 5
      // keeps 7.
      setState(event.job == m_keeping ? 0 : m_keeping, event.job == m_recording ? 0 : m_recording);
      break;
  }
}

}  // namespace qv::playback
