#pragma once
// Finds the frames, pages or packets of a compressed stream that arrives in chunks of any size.

#include "container.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv::recording {

enum class UnitKind : std::uint8_t {
  Audio,   //!< a frame, page or packet of the stream
  Header,  //!< what a decoder needs before the audio: Ogg header pages, TS PAT/PMT, FLAC metadata
  Junk,    //!< bytes between units that are no valid unit (an ID3 tag, an encoder's Info frame, a broken frame)
};

//! One whole unit of the stream. `data` is valid only during the call that reports it.
struct Unit {
  std::uint64_t offset = 0;  //!< stream offset of its first byte
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  UnitKind kind = UnitKind::Audio;
  bool cutAllowed = false;    //!< a file may start here and decode from its first byte
  bool startsStream = false;  //!< a new stream begins here with its own headers (Ogg BOS, "fLaC")
  std::uint32_t serial = 0;   //!< Ogg: the page's logical stream
};

using UnitSink = std::function<void(const Unit&)>;

//! Splits a byte stream into units. Every byte fed comes out exactly once, in order, as part of a
//! unit (junk included), except a unit cut short at the very end, which `finish` reports as junk.
//! A unit is reported once it is known whole: for MP3, ADTS and TS when the next one's header
//! confirms it, for Ogg by its CRC, for FLAC by the CRC of the frame. Junk is reported as soon as
//! it is known, so chunks may split a run of it into several units; units themselves come out the
//! same for any chunking. Work and memory per byte are bounded whatever the bytes are.
class BoundaryScanner {
 public:
  virtual ~BoundaryScanner() = default;
  BoundaryScanner(const BoundaryScanner&) = delete;
  BoundaryScanner& operator=(const BoundaryScanner&) = delete;

  //! A scanner for the container, or nothing for Unknown.
  static std::unique_ptr<BoundaryScanner> create(Container container, std::uint64_t firstOffset = 0);

  void feed(const std::uint8_t* data, std::size_t size, const UnitSink& sink);
  //! No more bytes come: reports what is still held (a last unit that is whole, else junk).
  void finish(const UnitSink& sink);

  std::uint64_t bytesFed() const { return m_fedEnd - m_firstOffset; }

 protected:
  explicit BoundaryScanner(std::uint64_t firstOffset)
      : m_firstOffset(firstOffset), m_fedEnd(firstOffset), m_offset(firstOffset) {}

  //! Reports the units found from `pending()` on; `atEnd` when no more bytes come. A scanner
  //! calls `take` for each unit and `skip` for junk, and returns when it needs more bytes.
  virtual void scan(bool atEnd) = 0;

  const std::uint8_t* pending() const { return m_buffer.data() + m_read; }
  std::uint8_t* pendingMutable() { return m_buffer.data() + m_read; }
  std::size_t pendingSize() const { return m_buffer.size() - m_read; }
  std::uint64_t pendingOffset() const { return m_offset; }

  void take(std::size_t size, UnitKind kind, bool cutAllowed, bool startsStream = false, std::uint32_t serial = 0);
  void skip(std::size_t size);

 private:
  void flushJunk();

  std::vector<std::uint8_t> m_buffer;
  std::size_t m_read = 0;  // first byte not yet reported
  std::size_t m_junk = 0;  // junk bytes before m_read not yet reported
  std::uint64_t m_firstOffset;
  std::uint64_t m_fedEnd;
  std::uint64_t m_offset;  // stream offset of m_buffer[m_read]
  const UnitSink* m_sink = nullptr;
};

}  // namespace qv::recording
