// Keep this song and Record against a local ICY station: the files hold exactly the tape's bytes of
// their songs, cut at the title marks; a station change ends a recording; without a tape nothing
// starts.

#include "recording_fixture.h"

namespace {

using namespace recording_test;

constexpr char kSongs[] =
    "/icy/sine1k.mp3?metaint=2000&titles=Alpha%20-%20One|Beta%20-%20Two|Gamma%20-%20Three"
    "&every=2&name=Local%20Radio";

// The song playing is kept whole, from the first frame at its title mark to the first at the next,
// byte for byte as the tape has it, under the station's and the song's names.
TEST_F(Recordings, KeepThisSongSavesTheWholeSongPlayingFromItsMark) {
  playStation(kSongs);
  const std::shared_ptr<tape::Tape> source = engine::tapeCurrent();
  ASSERT_TRUE(source);
  // A song whose start is on the tape: the second title.
  ASSERT_TRUE(waitFor([&] { return controller->title() == QStringLiteral("Beta - Two"); }));
  RecordingControl& control = controller->recording();
  control.keepThisSong();
  EXPECT_TRUE(control.isKeeping());
  control.keepThisSong();  // a second press while the song is kept changes nothing
  ASSERT_TRUE(waitFor([&] { return !saved.isEmpty() && !control.isKeeping(); })) << failures.join(u'|').toStdString();
  EXPECT_EQ(saved.size(), 1);
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
  EXPECT_TRUE(said.isEmpty()) << "the song began on the tape";
  EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));
  EXPECT_EQ(controller->state(), PlaybackState::Playing);

  std::uint64_t tapeStart = 0;
  const std::string onTape = tapeBytes(*source, tapeStart);
  const std::optional<Placed> placed = place(mp3Audio(fileBytes(saved.front())), onTape, tapeStart, source->marks());
  ASSERT_TRUE(placed) << "the file's audio is the tape's from the song's first frame";
  ASSERT_TRUE(placed->nextMark);
  EXPECT_EQ(placed->songMark->title, "Beta - Two") << "the song whose title is shown";
  EXPECT_GE(placed->end, placed->nextMark->offset);
  EXPECT_LT(placed->end, placed->nextMark->offset + kFrameBytes) << "to the next song's first frame";
  const QString name = QStringLiteral("Local - %1.mp3").arg(QString::fromStdString(placed->songMark->title));
  EXPECT_EQ(QFileInfo(saved.front()).fileName(), name);
  EXPECT_EQ(QFileInfo(saved.front()).absolutePath(), QDir(folder.path() + QStringLiteral("/Songs")).absolutePath())
      << "the folder is made when missing";
}

// Ogg sends its headers only where a logical stream begins: a song kept from the middle of one
// begins with them, taken from the tape's first bytes, so that it plays on its own.
TEST_F(Recordings, AKeptOggSongBeginsWithTheStreamsHeaders) {
  playStation("/icy/sine1k.ogg?metaint=2000&titles=One|Two|Three&every=2&name=Local%20Radio");
  ASSERT_TRUE(waitFor([&] { return controller->title() == QStringLiteral("Two"); }));
  controller->recording().keepThisSong();
  ASSERT_TRUE(waitFor([&] { return !saved.isEmpty(); })) << failures.join(u'|').toStdString();
  EXPECT_EQ(QFileInfo(saved.front()).fileName(), QStringLiteral("Local - Two.ogg"));
  const std::string file = fileBytes(saved.front());
  ASSERT_GT(file.size(), 64u);
  EXPECT_EQ(file.compare(0, 4, "OggS"), 0);
  EXPECT_NE(file[5] & 0x02, 0) << "the first page begins the logical stream";
  EXPECT_EQ(file.compare(28, 7, "\x01vorbis"), 0) << "the identification header comes first";
  EXPECT_NE(file.find("\x03vorbis"), std::string::npos) << "the comment header follows";
  EXPECT_NE(file.find("\x05vorbis"), std::string::npos) << "and the setup header";
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
}

// A song whose first mark fell off the tape's start is kept from the oldest byte there is, and said so.
TEST_F(Recordings, KeepThisSongFromBeforeTheTapeIsKeptFromItsStartAndSaidSo) {
  // A tape of about a second (the smallest segments) under a song of a minute.
  engine::setTapeConfig({(cache.path() + QStringLiteral("/Quorventale")).toStdString(), 30, 64 * 1024});
  playStation("/icy/sine1k.mp3?metaint=2000&titles=Long%20Song&every=60&name=Local%20Radio");
  const std::shared_ptr<tape::Tape> source = engine::tapeCurrent();
  ASSERT_TRUE(source);
  ASSERT_TRUE(waitFor([&] { return source->startOffset() > 0; })) << "the tape has dropped the song's start";
  RecordingControl& control = controller->recording();
  control.keepThisSong();
  ASSERT_TRUE(waitFor([&] { return !said.isEmpty(); }));
  EXPECT_EQ(said, QStringList{QStringLiteral("The song began before the tape; it is kept from the tape's start.")});
  // The song goes on: stopping the station ends it and keeps what there is.
  controller->stop();
  ASSERT_TRUE(waitFor([&] { return !control.isKeeping() && !saved.isEmpty(); }));
  EXPECT_EQ(QFileInfo(saved.front()).fileName(), QStringLiteral("Local - Long Song.mp3"));
  EXPECT_GT(QFileInfo(saved.front()).size(), 1000);
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
}

// Record makes one file per title, each the tape's bytes from its mark to the next one's, one after
// the other without a byte lost; another station ends it with the song in progress closed and kept.
TEST_F(Recordings, RecordMakesAFilePerTitleAndEndsAtAStationChange) {
  playStation(kSongs);
  const std::shared_ptr<tape::Tape> source = engine::tapeCurrent();
  ASSERT_TRUE(source);
  RecordingControl& control = controller->recording();
  control.setRecording(true);
  EXPECT_TRUE(control.isRecording());
  ASSERT_TRUE(waitFor([&] { return saved.size() >= 3; }, 20000)) << failures.join(u'|').toStdString();

  std::uint64_t tapeStart = 0;
  const std::string onTape = tapeBytes(*source, tapeStart);
  const std::vector<tape::Mark> marks = source->marks();
  // The partial first song (kept: the setting is off) begins where Record was pressed; the others
  // at their marks, each where the one before ended.
  const QStringList recorded = saved;
  std::optional<Placed> before;
  for (qsizetype i = 1; i < recorded.size(); ++i) {
    const std::optional<Placed> placed = place(mp3Audio(fileBytes(recorded[i])), onTape, tapeStart, marks);
    ASSERT_TRUE(placed) << recorded[i].toStdString();
    EXPECT_EQ(QFileInfo(recorded[i]).fileName(),
              QStringLiteral("Local - %1.mp3").arg(QString::fromStdString(placed->songMark->title)));
    if (before) {
      EXPECT_EQ(placed->first, before->end) << "each file goes on where the one before ended";
    } else {
      const std::string first = mp3Audio(fileBytes(recorded[0]));
      ASSERT_GE(placed->first - tapeStart, first.size());
      EXPECT_EQ(onTape.compare(placed->first - tapeStart - first.size(), first.size(), first), 0)
          << "the first file ends where the second begins";
    }
    before = placed;
  }

  // Another station: the song in progress is closed and kept, and nothing more is recorded.
  const qsizetype beforeChange = saved.size();
  playStation("/icy/sine1k.mp3?metaint=2000&titles=Other&every=60&name=Other%20Radio", QStringLiteral("Other"));
  ASSERT_TRUE(waitFor([&] { return !control.isRecording() && saved.size() > beforeChange; }));
  EXPECT_EQ(states.back(), std::make_pair(false, false));
  QThread::msleep(300);
  QCoreApplication::processEvents();
  EXPECT_EQ(saved.size(), beforeChange + 1);
  for (const QString& path : saved) {
    EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QStringLiteral("Other Radio"))) << path.toStdString();
  }
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
}

// With the setting on, Record leaves out the song that was playing when it began; turned off, it
// closes the song in progress.
TEST_F(Recordings, RecordLeavesOutThePartialFirstSongWhenAskedAndStopsWhenTurnedOff) {
  settings.set(qv::settings::RecordingDropFirst, true);
  playStation(kSongs);
  ASSERT_TRUE(waitFor([&] { return controller->title() == QStringLiteral("Alpha - One"); }));
  RecordingControl& control = controller->recording();
  control.setRecording(true);
  ASSERT_TRUE(waitFor([&] { return !saved.isEmpty(); }, 20000));
  EXPECT_NE(QFileInfo(saved.front()).fileName(), QStringLiteral("Local - Alpha - One.mp3"));
  control.setRecording(false);
  EXPECT_FALSE(control.isRecording());
  const qsizetype count = saved.size();
  ASSERT_TRUE(waitFor([&] { return saved.size() > count; })) << "the song in progress is kept";
  EXPECT_EQ(controller->state(), PlaybackState::Playing);
}

// Without a tape (or with nothing playing) there is nothing to keep: one message, no state.
TEST_F(Recordings, WithoutATapeNothingStartsAndOneMessageSaysWhy) {
  settings.set(qv::settings::TapeMinutes, 0);
  playStation(kSongs);
  RecordingControl& control = controller->recording();
  control.keepThisSong();
  control.setRecording(true);
  EXPECT_FALSE(control.isKeeping());
  EXPECT_FALSE(control.isRecording());
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(failures, QStringList(2, QStringLiteral("Recording stopped: there is no tape of the station playing")));
}

}  // namespace
