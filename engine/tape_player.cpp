#include "tape_player.h"

#include "thread_name.h"

#include <algorithm>

namespace qv::engine {

namespace {
// Small, so that the feeder reads little ahead of what is decoded: a paused player holds only a
// second of the tape's bytes beyond what it has decoded.
constexpr std::size_t kRingBytes = 16 * 1024;
constexpr std::size_t kReadBytes = 8 * 1024;
constexpr auto kReadWait = std::chrono::milliseconds(100);
}  // namespace

TapePlayer::TapePlayer(Start start, Sink sink, EndWatch onEnd)
    : m_start(std::move(start)), m_sink(std::move(sink)), m_onEnd(std::move(onEnd)), m_ring(kRingBytes) {
  Decoder::Hooks hooks;
  hooks.packet = [this](std::int64_t position, std::uint64_t framesBefore) { onPacket(position, framesBefore); };
  m_decoder = std::make_unique<Decoder>(m_ring, m_start.outputRateHz, m_start.openTimeout, std::move(hooks));
  m_feeder = std::thread([this] {
    nameThisThread("qv-tape-feed");
    feed();
  });
  m_decoderThread = std::thread([this] {
    nameThisThread("qv-tape-play");
    decode();
  });
}

TapePlayer::~TapePlayer() {
  stop();
}

void TapePlayer::stop() {
  m_stop = true;
  m_decoder->abort();
  m_ring.close();
  if (m_decoderThread.joinable()) {
    m_decoderThread.join();
  }
  if (m_feeder.joinable()) {
    m_feeder.join();
  }
}

void TapePlayer::feed() {
  if (!m_start.headers.empty() && !m_ring.write(m_start.headers.data(), m_start.headers.size())) {
    return;
  }
  // Where a new section starts (an HLS discontinuity, missing bytes), the decoder starts afresh.
  std::vector<std::uint64_t> cuts;
  for (const tape::Mark& mark : m_start.tape->marks()) {
    if (mark.kind != tape::MarkKind::Title && mark.offset > m_start.offset) {
      cuts.push_back(mark.offset);
    }
  }
  std::size_t nextCut = 0;
  auto cursor = m_start.tape->openCursor(m_start.offset);
  if (cursor->position() != m_start.offset) {
    m_fellOff = true;
  }
  std::vector<std::uint8_t> buffer(kReadBytes);
  while (!m_stop.load()) {
    while (nextCut < cuts.size() && cuts[nextCut] <= cursor->position()) {
      m_ring.markBoundary();
      ++nextCut;
    }
    std::size_t want = buffer.size();
    if (nextCut < cuts.size()) {
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, cuts[nextCut] - cursor->position()));
    }
    std::size_t got = 0;
    switch (cursor->read(buffer.data(), want, got, kReadWait)) {
      case tape::TapeCursor::Status::Data:
        if (!m_ring.write(buffer.data(), got)) {
          return;
        }
        break;
      case tape::TapeCursor::Status::TimedOut:
        // At the tape's end: it grows while the station sends, else the player ends there.
        if (m_start.sourceDone && m_start.sourceDone->load() &&
            m_start.tape->waitWritten(std::chrono::milliseconds(0)) &&
            cursor->position() >= m_start.tape->endOffset()) {
          m_ring.finish();
          return;
        }
        break;
      case tape::TapeCursor::Status::Dropped:
        m_fellOff = true;
        m_ring.markBoundary();
        break;
      case tape::TapeCursor::Status::Gap:
        m_ring.markBoundary();
        break;
      case tape::TapeCursor::Status::Ended:
        m_ring.finish();
        return;
    }
  }
}

void TapePlayer::onPacket(std::int64_t position, std::uint64_t framesBefore) {
  if (m_aligned || position < static_cast<std::int64_t>(m_start.headers.size())) {
    return;
  }
  const std::uint64_t offset = m_start.offset + static_cast<std::uint64_t>(position) - m_start.headers.size();
  if (offset >= m_start.alignOffset) {
    // Past the packet without meeting it (the tape moved on): aligned as well as can be.
    m_aligned = true;
    m_alignedAt = framesBefore;
  }
}

void TapePlayer::decode() {
  if (m_decoder->open(m_start.contentType) != ErrorCode::Ok) {
    m_finished = true;
    if (!m_stop.load() && m_onEnd) {
      m_onEnd(this);
    }
    return;
  }
  std::vector<float> frames;
  std::vector<float> out;
  std::uint64_t decoded = 0;  // this decoder's frames so far
  while (!m_stop.load()) {
    if (m_decoder->decode(frames) != Decoder::Result::Audio) {
      break;
    }
    const std::uint64_t count = frames.size() / 2;
    const std::uint64_t first = decoded;
    decoded += count;
    if (!m_aligned) {
      frames.clear();
      continue;
    }
    // This decoder's frame i (from the aligning packet on) is live frame alignFrame + i - alignedAt.
    const std::uint64_t wanted = m_start.firstFrame > m_start.alignFrame ? m_start.firstFrame - m_start.alignFrame : 0;
    const std::uint64_t from = std::max(first, m_alignedAt + wanted);
    if (from >= first + count) {
      frames.clear();
      continue;
    }
    out.assign(frames.begin() + static_cast<std::ptrdiff_t>((from - first) * 2), frames.end());
    frames.clear();
    if (!m_sink(out, m_start.alignFrame + (from - m_alignedAt), m_stop)) {
      break;
    }
  }
  m_finished = true;
  if (!m_stop.load() && m_onEnd) {
    m_onEnd(this);
  }
}

}  // namespace qv::engine
