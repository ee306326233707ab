/*
 * Manages one recording from start to finish. create opens a hidden, randomly named temporary file
 * in the target folder. write and rewrite add bytes and patch bytes already written. publish
 * closes the file; for ADTS and TS it first remuxes into a second temporary file. It then writes
 * the tags and renames the result to a numbered free name without overwriting anything. The
 * destructor deletes whichever temporary paths are still set, so any path that fails to publish
 * leaves nothing behind.
 */
#include "recording_file.h"

#include "file_names.h"
#include "recording_files.h"

#include <cerrno>
#include <random>
#include <system_error>

namespace qv::recording {
namespace {

// A name of its own for each temporary file, hidden and plainly unfinished.
std::filesystem::path temporaryName(const std::filesystem::path& folder, std::string_view extension = {}) {
  // Each thread seeds its own generator once, so concurrent recordings do not share generator
  // state.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".quorventale-";
  std::uint64_t value = random();
  // Writes 16 hex digits from the 64-bit value, lowest nibble first.
  for (int i = 0; i < 16; ++i, value >>= 4) {
    name += kHex[value & 0xF];
  }
  name += ".part";
  name += extension;  // the MP4 muxer looks at it
  return folder / name;
}

std::string cannotWrite(const std::filesystem::path& path, const std::string& why) {
  // Appended piece by piece: "x" + string makes GCC 12 at -O3 warn wrongly (-Wrestrict).
  std::string text(1, '"');
  text += utf8FromPath(path);
  text += "\" cannot be written: ";
  text += why;
  return text;
}

std::string errnoText() {
  // Falls back to EIO when errno was left at 0, so the message never reads as success.
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category()).message();
}

TagFormat tagFormatOf(Container container) {
  switch (container) {
    case Container::OggVorbis:
      return TagFormat::OggVorbis;
    case Container::OggOpus:
      return TagFormat::OggOpus;
    case Container::Flac:
      return TagFormat::Flac;
    case Container::Adts:
    case Container::MpegTs:
      return TagFormat::Mp4;
    case Container::Mp3:
    case Container::Unknown:
      break;
  }
  // Mp3 and Unknown both fall through to ID3v2.
  return TagFormat::Id3v2;
}

}  // namespace

std::unique_ptr<RecordingFile> RecordingFile::create(const std::filesystem::path& folder, Container container,
                                                     std::string& error) {
  // A name that already exists makes the loop try a new random one, up to 8 times; any other
  // failure ends it at once.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::filesystem::path temp = temporaryName(folder);
    std::string why;
    if (std::FILE* file = files::createNew(temp, why)) {
      return std::unique_ptr<RecordingFile>(new RecordingFile(folder, temp, file, container));
    }
    std::error_code exists;
    // If the name does not exist, or its existence cannot be checked, the failure was not a name
    // collision, so the createNew reason is reported.
    if (!std::filesystem::exists(temp, exists)) {
      error = cannotWrite(temp, why);
      return nullptr;
    }
  }
  error = cannotWrite(folder, "no free temporary name");
  return nullptr;
}

RecordingFile::~RecordingFile() {
  if (m_file != nullptr) {
    std::fclose(m_file);
  }
  std::error_code ignored;
  if (!m_temp.empty()) {
    std::filesystem::remove(m_temp, ignored);
  }
  if (!m_remuxed.empty()) {
    std::filesystem::remove(m_remuxed, ignored);
  }
}

bool RecordingFile::write(const std::uint8_t* data, std::size_t size, std::string& error) {
  // errno is cleared so that errnoText describes this fwrite and not an earlier call.
  errno = 0;
  if (std::fwrite(data, 1, size, m_file) != size) {
    error = cannotWrite(m_temp, errnoText());
    return false;
  }
  m_size += size;
  return true;
}

bool RecordingFile::rewrite(std::uint64_t offset, const std::uint8_t* data, std::size_t size, std::string& error) {
  // Only bytes already counted in m_size can be overwritten; the file never grows here.
  if (offset + size > m_size) {
    error = cannotWrite(m_temp, "a rewrite past its end");
    return false;
  }
  errno = 0;
  // The flush empties the stdio buffer before seeking. The final seek to the end lets the next
  // write append.
  if (std::fflush(m_file) != 0 || std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fwrite(data, 1, size, m_file) != size || std::fseek(m_file, 0, SEEK_END) != 0) {
    error = cannotWrite(m_temp, errnoText());
    return false;
  }
  return true;
}

bool RecordingFile::close(std::string& error) {
  errno = 0;
  const bool flushed = std::fflush(m_file) == 0;
  // The flush error text is captured before fclose can change errno.
  const std::string why = flushed ? std::string() : errnoText();
  const bool closed = std::fclose(m_file) == 0;
  // Cleared even on failure, so that the destructor never closes the stream a second time.
  m_file = nullptr;
  if (!flushed || !closed) {
    error = cannotWrite(m_temp, flushed ? errnoText() : why);
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> RecordingFile::publish(const std::string& stem, const TagValues& tags,
                                                            std::string& error) {
  if (!close(error)) {
    return std::nullopt;
  }
  std::filesystem::path finished = m_temp;
  std::string extension(fileExtension(m_container));
  TagFormat format = tagFormatOf(m_container);
  if (m_container == Container::Adts || m_container == Container::MpegTs) {
    // The remux target carries the .m4a extension. Once remuxing succeeds, the raw temporary file
    // is deleted and forgotten, leaving m_remuxed for the destructor to remove if a later step
    // fails.
    m_remuxed = temporaryName(m_folder, ".m4a");
    const RemuxResult remuxed = remuxAudio(m_temp, m_container, m_remuxed);
    if (!remuxed.ok) {
      error = cannotWrite(m_remuxed, remuxed.error);
      return std::nullopt;
    }
    std::error_code ignored;
    std::filesystem::remove(m_temp, ignored);
    m_temp.clear();
    finished = m_remuxed;
    // The remux may produce MP3 instead of M4A, so the extension and tag format come from its
    // result.
    extension = remuxed.extension;
    format = remuxed.tags;
  }
  std::string why;
  if (!writeTags(finished, format, tags, why)) {
    error = cannotWrite(finished, why);
    return std::nullopt;
  }
  // Attempt 1 is "stem.ext" and attempt 2 is "stem (2).ext". A taken name moves on to the next
  // number; any other failure stops.
  for (int attempt = 1; attempt <= 9999; ++attempt) {
    const std::filesystem::path target = m_folder / pathFromUtf8(numberedName(stem, extension, attempt));
    switch (files::renameNoReplace(finished, target, why)) {
      case files::Publish::Done:
        // Clearing both paths keeps the destructor from deleting the file that was just published.
        m_temp.clear();
        m_remuxed.clear();
        return target;
      case files::Publish::NameTaken:
        continue;
      case files::Publish::Failed:
        error = cannotWrite(target, why);
        return std::nullopt;
    }
  }
  error = cannotWrite(m_folder / pathFromUtf8(stem), "every numbered name is taken");
  return std::nullopt;
}

}  // namespace qv::recording
