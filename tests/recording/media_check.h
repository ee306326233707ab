#pragma once
// Reads a recorded file back the way a player would: libavformat and the decoder, and TagLib.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::recording::test {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
std::filesystem::path fixture(const std::string& name);

struct DecodeCheck {
  bool opened = false;
  std::string format;  //!< libavformat's name of the container
  std::string codec;
  double seconds = -1;  //!< the length libavformat tells (from the container's own fields), -1 unknown
  int frames = 0;       //!< decoded frames of the first packets
  int errors = 0;       //!< failed calls and errors the decoder logged
  std::string firstError;
};

//! Opens the file and decodes its first `packets` audio packets.
DecodeCheck decodeFirstPackets(const std::filesystem::path& path, int packets = 24);

struct TagCheck {
  bool read = false;
  std::string title;
  std::string artist;
  std::string album;
  std::string comment;
  std::string date;
};

TagCheck readTags(const std::filesystem::path& path);

//! A fresh empty folder below the system's temporary folder, removed by the destructor.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  //! The names of the files in it, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path m_path;
};

}  // namespace qv::recording::test
