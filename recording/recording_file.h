#pragma once
// One file being recorded: a hidden temporary file in the target folder until it is whole, then
// remuxed when the format needs it, tagged and given its final name, never replacing a file.

#include "container.h"
#include "file_finishing.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qv::recording {

class RecordingFile {
 public:
  //! A new temporary file in `folder`; nothing and `error` when it cannot be made.
  static std::unique_ptr<RecordingFile> create(const std::filesystem::path& folder, Container container,
                                               std::string& error);
  //! Removes the temporary files of a file that was not published.
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  bool write(const std::uint8_t* data, std::size_t size, std::string& error);
  std::uint64_t size() const { return m_size; }
  //! Writes over `size` bytes already written at `offset` (a length known only at the end).
  bool rewrite(std::uint64_t offset, const std::uint8_t* data, std::size_t size, std::string& error);

  //! Closes the file, remuxes ADTS and TS, writes the tags and renames it to "stem.ext", or
  //! "stem (2).ext" and so on when the name is taken. The final path, or nothing and `error`.
  std::optional<std::filesystem::path> publish(const std::string& stem, const TagValues& tags, std::string& error);

 private:
  RecordingFile(std::filesystem::path folder, std::filesystem::path temp, std::FILE* file, Container container)
      : m_folder(std::move(folder)), m_temp(std::move(temp)), m_file(file), m_container(container) {}
  bool close(std::string& error);

  std::filesystem::path m_folder;
  std::filesystem::path m_temp;
  std::filesystem::path m_remuxed;
  std::FILE* m_file;
  Container m_container;
  std::uint64_t m_size = 0;
};

}  // namespace qv::recording
