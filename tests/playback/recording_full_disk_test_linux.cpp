// A disk that refuses the recording's writes, made with a file size limit (RLIMIT_FSIZE fails a
// write with EFBIG as a full disk fails it with ENOSPC) on this process while it records.

#include "file_size_limit.h"
#include "recording_fixture.h"

namespace {

using namespace recording_test;

class RecordingsOnAFullDisk : public Recordings {
 protected:
  // SDL's disk driver would write its own file under the limit: the sound goes nowhere here.
  bool captureOutput() const override { return false; }
};

// A file that cannot grow (a file size limit fails a write as a full disk does) stops the recording
// with one message naming the reason; the station plays on and the tape, in small segments under
// the limit, goes on too.
TEST_F(RecordingsOnAFullDisk, AWriteErrorStopsTheRecordingWithOneMessageAndPlayingGoesOn) {
  engine::setTapeConfig({(cache.path() + QStringLiteral("/Quorventale")).toStdString(), 30, 256 * 1024});
  playStation("/icy/sine1k.mp3?metaint=2000&titles=Long%20Song&every=60&name=Local%20Radio");
  const std::shared_ptr<tape::Tape> source = engine::tapeCurrent();
  ASSERT_TRUE(source);
  RecordingControl& control = controller->recording();
  {
    const FileSizeLimit limit(48 * 1024);
    ASSERT_TRUE(limit.active());
    control.setRecording(true);
    ASSERT_TRUE(waitFor([&] { return !control.isRecording(); }, 20000));
    QThread::msleep(300);
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(failures.size(), 1) << failures.join(u'|').toStdString();
  EXPECT_TRUE(failures.front().startsWith(QStringLiteral("Recording stopped: "))) << failures.front().toStdString();
  EXPECT_TRUE(failures.front().contains(QStringLiteral("File too large"))) << failures.front().toStdString();
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/Songs")).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << "the unfinished file is removed";
  EXPECT_EQ(controller->state(), PlaybackState::Playing);
  EXPECT_TRUE(controller->streamPlaying());
  EXPECT_FALSE(source->stopped());
}
}  // namespace
