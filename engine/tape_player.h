#pragma once

#include "byte_ring.h"
#include "decoder.h"
#include "tape.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qv::engine {

//! Plays a stream from its tape: a feeder thread reads the tape into a small ring, a decoder thread
//! decodes it and hands the frames on, numbered as the live decoder numbered them, from a chosen
//! frame on. The decoder starts at a packet the live decoder read (a frame or page boundary), a
//! second ahead of the aligning packet, so that its state (an MP3 bit reservoir, the resampler) is
//! the live one's by then.
class TapePlayer {
 public:
  struct Start {
    std::shared_ptr<tape::Tape> tape;
    std::uint64_t offset = 0;           //!< where the decoder starts: a packet's first byte
    std::vector<std::uint8_t> headers;  //!< sent first: the Ogg header pages or TS tables in force there
    std::uint64_t alignOffset = 0;      //!< a packet at or after `offset` ...
    std::uint64_t alignFrame = 0;       //!< ... whose first frame is this live frame
    std::uint64_t firstFrame = 0;       //!< the first live frame handed on
    std::string contentType;
    int outputRateHz = 44100;
    std::chrono::milliseconds openTimeout{10000};
    //! Set once nothing more comes onto the tape: the player ends at the tape's end.
    const std::atomic<bool>* sourceDone = nullptr;
  };
  //! Decoder thread: takes `frames` (interleaved stereo), the first of which is live frame
  //! `liveFrame`, and returns early once `stop` is set; false stops the player.
  using Sink = std::function<bool(std::vector<float>& frames, std::uint64_t liveFrame, const std::atomic<bool>& stop)>;
  using EndWatch = std::function<void(const TapePlayer* player)>;

  //! `onEnd` is called on the decoder thread when the tape's audio is all handed on (or cannot be
  //! decoded), not after stop().
  TapePlayer(Start start, Sink sink, EndWatch onEnd);
  ~TapePlayer();
  TapePlayer(const TapePlayer&) = delete;
  TapePlayer& operator=(const TapePlayer&) = delete;

  //! Ends both threads and waits for them (a tape read waits at most 100 ms). Idempotent.
  void stop();
  const std::atomic<bool>& stopping() const { return m_stop; }
  //! The tape ended or could not be decoded: nothing more will come.
  bool finished() const { return m_finished.load(); }
  //! The tape dropped bytes the feeder was still to read: it went on at the oldest kept.
  bool fellOff() const { return m_fellOff.load(); }

 private:
  void feed();
  void decode();
  void onPacket(std::int64_t position, std::uint64_t framesBefore);

  Start m_start;
  Sink m_sink;
  EndWatch m_onEnd;
  ByteRing m_ring;
  std::unique_ptr<Decoder> m_decoder;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_fellOff{false};
  // Decoder thread: the alignment of this decoder's frames to the live ones, once found.
  bool m_aligned = false;
  std::uint64_t m_alignedAt = 0;  // this decoder's frame count at the aligning packet
  std::thread m_feeder;
  std::thread m_decoderThread;
};

}  // namespace qv::engine
