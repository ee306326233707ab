#pragma once
// Keeps what a file that starts in mid-stream needs in front of its first frame.

#include "boundary_scanner.h"

#include <cstdint>
#include <map>
#include <vector>

namespace qv::recording {

//! Fed every unit in order; keeps the latest Ogg header pages (those of the logical stream
//! playing: a chained stream's new headers replace the old), the TS PAT and PMT, the FLAC
//! metadata. `headers()` gives them ready to be written at the start of a file.
class HeaderCollector {
 public:
  explicit HeaderCollector(Container container) : m_container(container) {}

  void add(const Unit& unit);
  //! Whole units, in the order they go into a file.
  const std::vector<std::vector<std::uint8_t>>& headers() const { return m_pages; }
  bool empty() const { return m_pages.empty(); }

 private:
  Container m_container;
  std::vector<std::vector<std::uint8_t>> m_pages;
  std::uint32_t m_serial = 0;
};

}  // namespace qv::recording
