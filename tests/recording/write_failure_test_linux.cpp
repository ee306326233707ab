// A full disk (a file size limit stands in for it): one error naming the file and the reason,
// the unfinished file removed, the files closed before kept, and nothing more written.
#include "file_size_limit.h"
#include "media_check.h"
#include "split_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::recording {
namespace {

using test::fixture;
using test::readFile;
using test::ScratchFolder;

TEST(RecordingWriteFailure, AFullDiskIsOneErrorAndStopsTheRecording) {
  const std::vector<std::uint8_t> bytes = readFile(fixture("sine1k.mp3"));
  ScratchFolder folder;
  // The first song (a fifth of the stream) fits; the second cannot grow past the limit.
  const std::optional<std::string> answer = runWithFileSizeLimit(bytes.size() / 3, [&] {
    RecorderOptions options;
    options.folder = folder.path();
    options.container = Container::Mp3;
    options.station = "Radio Test";
    options.initialTitle = "First - Song";
    int files = 0;
    std::vector<std::string> errors;
    SplitRecorder recorder(
        options, [&](const RecordedFile&) { ++files; },
        [&](const RecordingError& error) { errors.push_back(error.message); });
    recorder.titleChanged("Second - Song", bytes.size() / 5);
    for (std::size_t at = 0; at < bytes.size(); at += 1000) {
      recorder.append(bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at));
    }
    recorder.titleChanged("Third - Song", bytes.size() + 10);
    recorder.finish();
    return "files=" + std::to_string(files) + " errors=" + std::to_string(errors.size()) +
           " failed=" + std::to_string(recorder.failed()) + " message=" + (errors.empty() ? "" : errors.front());
  });
  ASSERT_TRUE(answer.has_value());
  EXPECT_NE(answer->find("files=1 errors=1 failed=1 message="), std::string::npos) << *answer;
  EXPECT_NE(answer->find("The recording of \"Second - Song\" stopped: "), std::string::npos) << *answer;
  EXPECT_NE(answer->find("cannot be written: File too large"), std::string::npos) << *answer;
  EXPECT_NE(answer->find(folder.path().string()), std::string::npos) << *answer;
  // The first song is kept; nothing unfinished is left behind.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"Radio Test - First - Song.mp3"});
}

}  // namespace
}  // namespace qv::recording
