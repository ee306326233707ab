#include "stream.h"

#include "boundary_scanner.h"
#include "container.h"
#include "output.h"
#include "playlist_link/link_follower.h"
#include "tape_titles.h"
#include "thread_name.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace qv::engine {

namespace {

constexpr std::size_t kNetworkBufferBytes = 256 * 1024;
constexpr std::size_t kMixChunkFrames = 4096;
constexpr std::size_t kMinimumBufferMs = 100;
constexpr std::size_t kMaxPendingComments = 16;
constexpr std::size_t kMaxPendingSegments = 256;
// Enough of a body whose Content-Type does not say audio to tell a playlist from the stream.
constexpr std::size_t kPeekBytes = 1024;
constexpr std::size_t kMaxHlsPlaylistBytes = 4 * 1024 * 1024;
// Bounds of the decoder's sleep on a full buffer; while a stalled stream waits to resume, it
// looks again this often so that the resume is told at once.
constexpr std::uint64_t kLongestDecoderSleepMs = 250;
constexpr std::uint64_t kShortestDecoderSleepMs = 5;
constexpr std::uint64_t kResumeWatchMs = 20;
// Timeshift: how often the tape player looks again at a full ring; the index's bounds.
constexpr auto kTapePushWait = std::chrono::milliseconds(20);
constexpr std::size_t kMaxRingMaps = 8;
// Live after a timeshift is as far behind the newest audio as the station's own lead was (what it
// had sent ahead when the pause came: a burst, the HLS segments fetched), at most this.
constexpr std::uint64_t kMaxCushionSeconds = 12;
constexpr std::size_t kMaxHeaderSets = 16;
constexpr std::size_t kMaxSeekPoints = static_cast<std::size_t>(tape::kMaxMinutes) * 60 + 600;

ErrorCode linkError(playlist_link::LinkError error) {
  switch (error) {
    case playlist_link::LinkError::None:
      return ErrorCode::Ok;
    case playlist_link::LinkError::Loop:
      return ErrorCode::PlaylistLoop;
    case playlist_link::LinkError::DepthExceeded:
      return ErrorCode::PlaylistTooDeep;
    case playlist_link::LinkError::NoStreamUrl:
    case playlist_link::LinkError::TooLarge:
    case playlist_link::LinkError::InvalidUrl:
    case playlist_link::LinkError::UnsupportedScheme:
      return ErrorCode::PlaylistEmpty;
  }
  return ErrorCode::Unknown;
}
std::atomic<Handle> g_nextSyncHandle{1};

std::uint32_t toLevel(float peak) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(peak, 0.0f, 1.0f) * 32768.0f));
}

}  // namespace

Stream::Stream(StreamSettings settings)
    : m_settings(std::move(settings)),
      m_bytes(kNetworkBufferBytes),
      m_pcm(static_cast<std::size_t>(m_settings.outputRateHz) *
            std::max<std::size_t>(m_settings.bufferMs, kMinimumBufferMs) / 1000),
      m_mixScratch(kMixChunkFrames * PcmRing::kChannels) {
  // Play starts when half the buffer is filled: quick to start, and a cushion against jitter.
  m_prebufferFrames = m_pcm.capacityFrames() / 2;
  m_seekStartFrames = std::min(m_prebufferFrames, static_cast<std::size_t>(m_settings.outputRateHz) / 20);
  m_effects.setFormat(m_settings.outputRateHz, PcmRing::kChannels);
}

Stream::~Stream() {
  shutdown();
}

bool Stream::isOwnThread() const {
  const auto self = std::this_thread::get_id();
  return self == m_decodeThreadId.load() || self == m_netThreadId.load();
}

ErrorCode Stream::readBody(std::string& body, std::size_t limit, bool& complete) {
  complete = false;
  const auto deadline = std::chrono::steady_clock::now() + m_settings.net.dataTimeout;
  std::uint8_t chunk[4096];
  while (body.size() < limit) {
    if (std::chrono::steady_clock::now() > deadline) {
      return ErrorCode::Timeout;
    }
    std::size_t got = 0;
    switch (m_bytes.read(chunk, std::min(sizeof chunk, limit - body.size()), got, std::chrono::milliseconds(50))) {
      case ByteRing::ReadStatus::Data:
        body.append(reinterpret_cast<const char*>(chunk), got);
        break;
      case ByteRing::ReadStatus::Finished:
        complete = true;
        return m_source->endError();
      case ByteRing::ReadStatus::Closed:
        return ErrorCode::ClosedEarly;
      case ByteRing::ReadStatus::TimedOut:
      case ByteRing::ReadStatus::Boundary:  // only HLS segments mark them, never a body read here
        break;
    }
  }
  return ErrorCode::Ok;
}

ErrorCode Stream::connect() {
  playlist_link::PlaylistLinkFollower follower(m_settings.net.url);
  NetOptions options = m_settings.net;
  while (true) {
    m_source.reset();  // its stop() closes the ring: before the ring is made ready for the next one
    m_bytes.reset();
    auto reader = std::make_unique<NetReader>(options, m_bytes, [this](std::string text) { onMeta(std::move(text)); });
    reader->start();
    m_answer = reader->waitForAnswer();
    m_source = std::move(reader);
    if (m_answer.error != ErrorCode::Ok || !playlist_link::mayBePlaylist(m_answer.contentType)) {
      return m_answer.error;
    }
    // The Content-Type does not say audio: a look at the body tells a playlist from the stream.
    std::string body;
    bool complete = false;
    if (const ErrorCode read = readBody(body, kPeekBytes, complete); read != ErrorCode::Ok && body.empty()) {
      return read;
    }
    const playlist_link::LinkKind kind = playlist_link::detectPlaylist(m_answer.contentType, body);
    if (kind == playlist_link::LinkKind::NotPlaylist) {
      m_bytes.unread(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
      return ErrorCode::Ok;
    }
    const bool hls = kind == playlist_link::LinkKind::Hls;
    if (!complete) {
      const std::size_t limit = hls ? kMaxHlsPlaylistBytes : playlist_link::kMaxPlaylistBytes;
      if (const ErrorCode read = readBody(body, limit, complete); read != ErrorCode::Ok) {
        return read;
      }
    }
    if (hls) {
      if (!complete) {
        return ErrorCode::BadHlsPlaylist;  // too large to be one we would play
      }
      m_source.reset();  // stops it and closes the ring: before the ring is made ready for the segments
      m_bytes.reset();
      options.url = m_answer.effectiveUrl.empty() ? options.url : m_answer.effectiveUrl;
      m_hls = true;
      m_source =
          std::make_unique<HlsReader>(options, options.url, std::move(body), m_bytes,
                                      [this](HlsReader::SegmentStart start) { onSegmentStart(std::move(start)); });
      m_source->start();
      return ErrorCode::Ok;
    }
    if (!m_settings.playlistFollowing) {
      return ErrorCode::UnsupportedFormat;
    }
    const auto step = follower.onResponse(m_answer.contentType, body, complete, m_answer.effectiveUrl);
    switch (step.kind) {
      case playlist_link::PlaylistLinkFollower::Step::Kind::Follow:
        options.url = step.url;
        continue;
      case playlist_link::PlaylistLinkFollower::Step::Kind::Fail:
        return linkError(step.error);
      case playlist_link::PlaylistLinkFollower::Step::Kind::PlayStream:
      case playlist_link::PlaylistLinkFollower::Step::Kind::PlayHls:
        return ErrorCode::Unknown;  // told apart above already
    }
  }
}

ErrorCode Stream::open(DownloadProc download, void* user) {
  const ErrorCode connected = connect();
  if (m_answer.error == ErrorCode::Ok || m_answer.error == ErrorCode::HttpStatus) {
    m_tags.setList(m_answer.icyStatus ? Tag::Icy : Tag::Http, m_answer.headerLines);
    if (download) {
      std::string block;
      for (const std::string& line : m_answer.headerLines) {
        block.append(line).push_back('\0');
      }
      block.push_back('\0');
      download(block.data(), 0, user);
    }
  }
  if (connected != ErrorCode::Ok) {
    return connected;
  }
  Decoder::Hooks hooks;
  hooks.oggComments = [this](std::vector<std::string> comments, bool first, std::int64_t position) {
    onOggComments(std::move(comments), first, position);
  };
  hooks.idle = [this] {
    noteLiveIdle();
    deliverEvents();
  };
  if (m_hls || m_tape) {
    hooks.packet = [this](std::int64_t position, std::uint64_t framesBefore) { onPacket(position, framesBefore); };
  }
  if (m_tape) {
    // The bytes as the decoder reads them: the tape's offsets are the decoder's packet positions.
    hooks.bytes = [this](const std::uint8_t* bytes, std::size_t size) {
      m_tape->append(bytes, size);
      scanHeaders(bytes, size);
    };
    hooks.boundary = [tape = m_tape.get()](std::uint64_t position) { tape->markDiscontinuity(position); };
  }
  m_decoder = std::make_unique<Decoder>(m_bytes, m_settings.outputRateHz, m_settings.net.dataTimeout, std::move(hooks));
  // The segments of an HLS stream say their format by their content only.
  const ErrorCode decoded = m_decoder->open(m_hls ? std::string() : m_answer.contentType);
  if (decoded != ErrorCode::Ok) {
    // A transfer that failed explains more than the decoder that ran dry.
    const ErrorCode network = m_source->endError();
    if (decoded == ErrorCode::Timeout) {
      return decoded;
    }
    if (network != ErrorCode::Ok) {
      return network;
    }
    // Nothing arrived after the headers: no format to find.
    return m_source->bodyBytes() == 0 ? ErrorCode::ClosedEarly : decoded;
  }
  m_netThreadId = m_source->threadId();
  m_decodeThread = std::thread([this] {
    m_decodeThreadId = std::this_thread::get_id();
    nameThisThread("qv-decoder");
    decodeLoop();
  });
  return ErrorCode::Ok;
}

void Stream::shutdown() {
  if (m_shutDown.exchange(true)) {
    return;
  }
  {
    std::lock_guard lock(m_sleepMutex);  // a decoder about to sleep sees m_stopping, or is woken
    m_stopping = true;
  }
  m_sleepEnds.notify_all();
  m_state = kStopped;
  {
    std::lock_guard shift(m_shiftMutex);
    m_player.reset();  // it writes the ring and runs the effects: gone before they are
  }
  if (m_decoder) {
    m_decoder->abort();
  }
  m_bytes.close();
  if (m_decodeThread.joinable()) {
    m_decodeThread.join();
  }
  if (m_source) {
    m_source->stop();
  }
}

void Stream::play() {
  std::uint8_t state = m_state.load();
  if (state == kPlaying || state == kStalled) {
    return;
  }
  if (state == kPaused) {
    if (!m_liveAttached.load()) {
      std::lock_guard shift(m_shiftMutex);
      std::uint64_t oldest = 0;
      bool kept = false;
      {
        std::lock_guard map(m_mapMutex);
        kept = oldestKeptLocked(oldest);
      }
      // Paused past the tape's bound: what was to be heard next is gone; the oldest audio kept is.
      if (kept && playedFrame() < oldest) {
        m_movedToOldest = true;
        seekToLocked(oldest, 0);
      }
      state = m_state.load();
      if (state == kPaused && m_pcm.availableFrames() < m_seekStartFrames) {
        m_firstBuffering = true;
        m_state.compare_exchange_strong(state, kStalled);
        return;
      }
    }
    m_state.compare_exchange_strong(state, kPlaying);
    return;
  }
  m_firstBuffering = true;
  m_state.compare_exchange_strong(state, kStalled);
}

bool Stream::hasFirstSound() const {
  const std::size_t have = m_pcm.availableFrames();
  return have >= m_prebufferFrames || (m_decoderDone.load() && have > 0);
}

bool Stream::waitForFirstSound(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!hasFirstSound()) {
    if (m_stopping.load() || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

ErrorCode Stream::startOutputOnFirstSound(Output& output, bool& waiting) {
  waiting = false;
  if (hasFirstSound()) {
    return output.start();
  }
  m_outputToStart.store(&output);
  // The decoder thread may have buffered enough before the request was in place.
  if (hasFirstSound()) {
    if (Output* now = m_outputToStart.exchange(nullptr)) {
      return now->start();
    }
  }
  waiting = true;
  return ErrorCode::Ok;
}

void Stream::startOutputIfSound() {
  if (m_outputToStart.load(std::memory_order_relaxed) == nullptr || !hasFirstSound()) {
    return;
  }
  Output* output = m_outputToStart.exchange(nullptr);
  if (output == nullptr || output->start() == ErrorCode::Ok) {
    return;
  }
  // Nothing can be heard: the stream ends as one whose sound ran out.
  std::uint8_t state = m_state.load();
  if (state != kStopped && m_state.compare_exchange_strong(state, kStopped)) {
    raiseEnd();
  }
}

void Stream::raiseEnd() {
  // The event before the flag: the decoder thread stops looking for events once it sees the flag,
  // so an event raised after it (the audio thread preempted between the two) would never be told.
  m_events.fetch_or(kEndEvent);
  m_ended = true;
}

void Stream::stop() {
  m_state = kStopped;
  if (m_settings.flags & AutoFree) {
    m_retire = true;
  }
}

bool Stream::fadeOut(std::uint32_t frames) {
  if (m_state.load() != kPlaying) {
    stop();
    return false;
  }
  std::uint32_t none = 0;
  m_fadeRequest.compare_exchange_strong(none, frames);
  return true;
}

bool Stream::applyFade(float* frames, std::size_t count) {
  const float total = static_cast<float>(m_fadeTotal);
  for (std::size_t i = 0; i < count; ++i) {
    const float gain = m_fadeLeft > 0 ? static_cast<float>(m_fadeLeft) / total : 0.0f;
    frames[i * 2] *= gain;
    frames[i * 2 + 1] *= gain;
    m_fadeLeft -= m_fadeLeft > 0 ? 1 : 0;
  }
  return m_fadeLeft == 0;
}

void Stream::endFade() {
  std::uint8_t state = m_state.load();
  if (state != kStopped) {
    m_state.compare_exchange_strong(state, kStopped);
  }
  if (m_settings.flags & AutoFree) {
    m_retire = true;
  }
  for (auto& peak : m_peaks) {
    peak.store(0, std::memory_order_relaxed);
  }
}

void Stream::pause() {
  std::uint8_t state = m_state.load();
  if (state != kPlaying && state != kStalled) {
    return;
  }
  m_state.compare_exchange_strong(state, kPaused);
  // The level after play is that of the audio heard then, not of the last before the pause.
  for (auto& peak : m_peaks) {
    peak.store(0, std::memory_order_relaxed);
  }
  if (!canShift()) {
    return;
  }
  std::lock_guard shift(m_shiftMutex);
  if (m_liveAttached.load() && !m_player) {
    // The station goes on into the tape; the ring keeps what was decoded, and a player decodes
    // from the tape what follows it, so play goes on from the sample where it stopped.
    detachLiveLocked();
    m_movedToOldest = false;
    startPlayerLocked(liveFrameOfRing(m_pcm.writtenTotal()));
  }
}

std::uint32_t Stream::level() const {
  if (m_state.load() != kPlaying) {
    return UINT32_MAX;
  }
  std::uint32_t left = 0, right = 0;
  for (const auto& peak : m_peaks) {
    const std::uint32_t both = peak.load(std::memory_order_relaxed);
    left = std::max(left, both & 0xFFFFu);
    right = std::max(right, both >> 16);
  }
  return left | (right << 16);
}

int Stream::bufferingPercent() const {
  if (m_state.load() != kStalled || m_prebufferFrames == 0) {
    return 0;
  }
  const std::size_t have = std::min(m_pcm.availableFrames(), m_prebufferFrames);
  return static_cast<int>(100 - have * 100 / m_prebufferFrames);
}

ChannelInfo Stream::info() const {
  ChannelInfo info;
  if (m_decoder) {
    info.rateHz = m_decoder->sourceRateHz();
    info.channels = m_decoder->sourceChannels();
    info.bitrateKbps = m_decoder->bitrateKbps();
    info.codec = m_decoder->codecName();
  }
  return info;
}

Handle Stream::addSync(SyncType type, SyncProc proc, void* user) {
  const Handle handle = g_nextSyncHandle.fetch_add(1);
  std::lock_guard lock(m_syncMutex);
  m_syncs.push_back({handle, type, proc, user});
  return handle;
}

bool Stream::removeSync(Handle sync) {
  std::lock_guard lock(m_syncMutex);
  const auto found = std::find_if(m_syncs.begin(), m_syncs.end(), [&](const Sync& s) { return s.handle == sync; });
  if (found == m_syncs.end()) {
    return false;
  }
  m_syncs.erase(found);
  return true;
}

void Stream::fire(SyncType type, std::uint32_t data) {
  std::vector<Sync> matching;
  {
    std::lock_guard lock(m_syncMutex);
    for (const Sync& sync : m_syncs) {
      if (sync.type == type) {
        matching.push_back(sync);
      }
    }
  }
  for (const Sync& sync : matching) {
    if (m_stopping) {
      return;
    }
    sync.proc(sync.handle, m_handle.load(), data, sync.user);
  }
}

void Stream::onMeta(std::string text) {
  if (m_tape) {
    // The block comes before the audio it names: that audio starts at the ring's next byte. The
    // first block names what plays since the station was joined, from the first byte on.
    if (std::optional<std::string> title = icyTapeTitle(text)) {
      m_tape->markTitle(std::exchange(m_icyTitled, true) ? m_bytes.writtenTotal() : 0, std::move(*title));
    }
  }
  m_tags.set(Tag::Meta, std::move(text));
  fire(SyncType::Meta, 0);
}

void Stream::onSegmentStart(HlsReader::SegmentStart start) {
  if (m_tape) {
    if (std::optional<std::string> title = hlsTapeTitle(start.label)) {
      m_tape->markTitle(start.byteOffset, std::move(*title));
    }
  }
  std::lock_guard lock(m_segmentMutex);
  m_segmentStarts.push_back(std::move(start));
}

void Stream::onOggComments(std::vector<std::string> comments, bool first, std::int64_t position) {
  if (m_tape) {
    m_tape->markTitle(static_cast<std::uint64_t>(std::max<std::int64_t>(position, 0)), oggTapeTitle(comments));
  }
  if (first) {
    m_tags.setList(Tag::Ogg, comments);
    return;
  }
  // The decoder reads ahead by the buffer: the change is told when its audio is heard. Logical
  // streams without audio could pile up here; beyond a few, the older ones are never heard anyway.
  if (m_pendingComments.size() >= kMaxPendingComments) {
    m_pendingComments.pop_front();
  }
  m_pendingComments.push_back({m_pcm.writtenTotal(), std::move(comments)});
}

void Stream::deliverHeardComments() {
  while (!m_pendingComments.empty() && m_pcm.readTotal() >= m_pendingComments.front().atFrame) {
    m_tags.setList(Tag::Ogg, m_pendingComments.front().comments);
    m_pendingComments.pop_front();
    fire(SyncType::OggChange, 0);
  }
}

void Stream::onPacket(std::int64_t position, std::uint64_t framesBefore) {
  if (m_tape && framesBefore >= m_nextTimeMarkFrame) {
    // A mark a second of audio is plenty to find a moment, and small for hours of tape.
    const auto rate = static_cast<std::uint64_t>(m_settings.outputRateHz);
    m_tape->markTime(static_cast<std::uint64_t>(position), static_cast<std::int64_t>(framesBefore * 1000 / rate));
    m_nextTimeMarkFrame = framesBefore + rate;
  }
  if (m_tape && position != m_lastPacketPosition && framesBefore >= m_nextSeekPointFrame) {
    // The first packet read at a position, so that a decoder started there meets it first.
    std::lock_guard lock(m_mapMutex);
    if (m_seekPoints.size() >= kMaxSeekPoints) {
      m_seekPoints.pop_front();
    }
    m_seekPoints.push_back({static_cast<std::uint64_t>(position), framesBefore});
    m_nextSeekPointFrame = framesBefore + static_cast<std::uint64_t>(m_settings.outputRateHz);
  }
  m_lastPacketPosition = position;
  if (!m_hls) {
    return;
  }
  std::lock_guard lock(m_segmentMutex);
  while (!m_segmentStarts.empty() && static_cast<std::int64_t>(m_segmentStarts.front().byteOffset) <= position) {
    if (m_pendingSegments.size() >= kMaxPendingSegments) {
      m_pendingSegments.pop_front();
    }
    m_pendingSegments.push_back({framesBefore, std::move(m_segmentStarts.front().label)});
    m_segmentStarts.pop_front();
  }
}

void Stream::deliverHeardSegments() {
  // Heard once the audio callback has taken its first frame.
  while (!m_pendingSegments.empty() && m_pcm.readTotal() > m_pendingSegments.front().atFrame) {
    m_tags.set(Tag::HlsExtinf, std::move(m_pendingSegments.front().label));
    m_pendingSegments.pop_front();
    fire(SyncType::HlsSegment, 0);
  }
}

void Stream::deliverEvents() {
  reattachIfAsked();
  startOutputIfSound();
  if (m_settings.output != nullptr) {
    m_settings.output->recoverIfLost();
  }
  deliverHeardComments();
  deliverHeardSegments();
  const std::uint32_t events = m_events.exchange(0);
  if (events & kStallEvent) {
    fire(SyncType::Stall, 0);
  }
  if (events & kResumeEvent) {
    fire(SyncType::Stall, 1);
  }
  if (events & kEndEvent) {
    fire(SyncType::End, 0);
    if (m_settings.flags & AutoFree) {
      m_retire = true;
    }
  }
}

bool Stream::push(std::vector<float>& frames) {
  const std::size_t count = frames.size() / PcmRing::kChannels;
  const std::uint64_t liveFirst = m_liveFrames.load(std::memory_order_relaxed);
  m_liveFrames.store(liveFirst + count);  // only this thread writes it
  std::unique_lock producer(m_producerMutex, std::defer_lock);
  if (m_liveAttached.load()) {
    producer.lock();
  }
  if (!producer.owns_lock() || !m_liveAttached.load() || m_reattach.load()) {
    // Timeshifted: the station goes on into the tape; the newest audio is kept for a return.
    keepLiveTail(frames);
    frames.clear();
    if (producer.owns_lock()) {
      reattachLocked(producer);
    }
    return !m_stopping;
  }
  writeLiveLocked(frames, liveFirst, producer);
  return !m_stopping;
}

void Stream::reattachIfAsked() {
  if (!m_reattach.load() || m_inLiveWrite) {
    return;
  }
  std::unique_lock producer(m_producerMutex);
  reattachLocked(producer);
}

void Stream::reattachLocked(std::unique_lock<std::mutex>& producer) {
  if (!m_liveAttached.load() || !m_reattach.exchange(false)) {
    return;
  }
  // Back to live: what was decoded last is heard first, so the return sounds at once.
  std::vector<float> tail;
  tail.swap(m_liveTail);
  const std::size_t keep = (m_pcm.capacityFrames() + m_cushionFrames) * PcmRing::kChannels;
  if (tail.size() > keep) {
    tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(keep));
  }
  m_pendingComments.clear();
  m_pendingSegments.clear();
  const std::uint64_t liveFirst = m_liveFrames.load() - tail.size() / PcmRing::kChannels;
  writeLiveLocked(tail, liveFirst, producer);
}

void Stream::writeLiveLocked(std::vector<float>& frames, std::uint64_t liveFirst,
                             std::unique_lock<std::mutex>& producer) {
  const std::size_t total = frames.size() / PcmRing::kChannels;
  if (m_tape) {
    noteMapping(m_pcm.writtenTotal(), liveFirst);
  }
  std::size_t done = 0;
  m_effects.process(frames.data(), total, PcmRing::kChannels);
  if (m_leveller) {
    m_leveller->process(frames.data(), total);
  }
  // The ring is full when a write falls short: the decoder sleeps, then decodes a long stretch in
  // one go. Waking a few times a second instead of for every frame keeps its code and tables
  // warm in the cache, which costs less than the decoding itself.
  m_inLiveWrite = true;
  while (done < total && !m_stopping && m_liveAttached.load() && !m_reattach.load()) {
    done += m_pcm.write(frames.data() + done * PcmRing::kChannels, total - done);
    if (done < total) {
      // Not held meanwhile: a sync may pause the stream, which waits for this lock.
      producer.unlock();
      deliverEvents();
      sleepUnlessDetached(fullBufferSleep());
      producer.lock();
    }
  }
  m_inLiveWrite = false;
  frames.clear();
}

void Stream::noteLiveIdle() {
  if (!m_liveAttached.load() && m_measuringCushion) {
    // Everything the station had sent ahead is decoded: that much a listener who never paused
    // is behind the newest audio, besides the ring.
    m_measuringCushion = false;
    m_cushionFrames = std::min<std::uint64_t>(m_liveFrames.load() - m_cushionFrom,
                                              kMaxCushionSeconds * static_cast<std::uint64_t>(m_settings.outputRateHz));
  }
}

void Stream::keepLiveTail(const std::vector<float>& frames) {
  if (m_liveTail.empty() && !m_measuringCushion && m_cushionFrames == 0) {
    m_measuringCushion = true;
    m_cushionFrom = m_liveFrames.load() - frames.size() / PcmRing::kChannels;
  }
  const std::size_t keep = (m_pcm.capacityFrames() + m_cushionFrames) * PcmRing::kChannels;
  m_liveTail.insert(m_liveTail.end(), frames.begin(), frames.end());
  if (m_liveTail.size() > 2 * keep) {
    m_liveTail.erase(m_liveTail.begin(), m_liveTail.end() - static_cast<std::ptrdiff_t>(keep));
  }
}

std::chrono::milliseconds Stream::fullBufferSleep() const {
  const auto rate = static_cast<std::uint64_t>(m_settings.outputRateHz);
  const std::uint64_t heard = m_pcm.readTotal();
  auto untilHeard = [&](std::uint64_t atFrame) { return atFrame > heard ? (atFrame - heard) * 1000 / rate : 0; };
  std::uint64_t ms = std::min<std::uint64_t>(m_pcm.capacityFrames() / 2 * 1000 / rate, kLongestDecoderSleepMs);
  if (m_state.load() == kStalled) {
    ms = std::min<std::uint64_t>(ms, kResumeWatchMs);
  }
  if (!m_pendingComments.empty()) {
    ms = std::min(ms, untilHeard(m_pendingComments.front().atFrame));
  }
  if (!m_pendingSegments.empty()) {
    ms = std::min(ms, untilHeard(m_pendingSegments.front().atFrame + 1));
  }
  return std::chrono::milliseconds(std::max<std::uint64_t>(ms, kShortestDecoderSleepMs));
}

void Stream::sleepUnlessStopping(std::chrono::milliseconds duration) {
  std::unique_lock lock(m_sleepMutex);
  m_sleepEnds.wait_for(lock, duration, [this] { return m_stopping.load(); });
}

void Stream::sleepUnlessDetached(std::chrono::milliseconds duration) {
  std::unique_lock lock(m_sleepMutex);
  m_sleepEnds.wait_for(lock, duration,
                       [this] { return m_stopping.load() || !m_liveAttached.load() || m_reattach.load(); });
}

void Stream::decodeLoop() {
  std::vector<float> frames;
  while (!m_stopping) {
    const Decoder::Result result = m_decoder->decode(frames);
    if (result != Decoder::Result::Audio) {
      break;
    }
    if (!push(frames)) {
      return;
    }
    deliverEvents();
  }
  {
    std::lock_guard shift(m_shiftMutex);
    m_liveDone = true;
    // Timeshifted, the stream ends when the tape has been played out.
    if (m_liveAttached.load()) {
      m_decoderDone = true;
    }
  }
  // Let what is buffered be heard, then report the end (the callback raises kEndEvent, then sets
  // m_ended, so the last pass below finds the event).
  while (!m_stopping && !m_ended.load()) {
    deliverEvents();
    sleepUnlessStopping(std::chrono::milliseconds(10));
  }
  deliverEvents();
}

void Stream::mix(float* mix, std::size_t frames) {
  mixPass(mix, frames);
  if (m_levelWatch) {
    const std::uint32_t now = level();
    if (now != m_watchedLevel) {
      m_watchedLevel = now;
      m_levelWatch(now);
    }
  }
}

void Stream::setLevelling(const qv::dsp::LevellingParameters& parameters) {
  if (parameters.enabled) {
    m_leveller = std::make_unique<qv::dsp::LoudnessLeveller>(m_settings.outputRateHz, parameters);
  }
}

bool Stream::levellingGain(float& gainDb) const {
  if (!m_leveller || !m_leveller->enabled()) {
    return false;
  }
  gainDb = m_leveller->gainDb();
  return true;
}

void Stream::levelGone() {
  if (m_levelWatch && m_watchedLevel != UINT32_MAX) {
    m_watchedLevel = UINT32_MAX;
    m_levelWatch(UINT32_MAX);
  }
}

void Stream::mixPass(float* mix, std::size_t frames) {
  m_pcm.applyDiscard();  // also while paused: a seek there lets the ring fill with the new audio
  std::uint8_t state = m_state.load(std::memory_order_acquire);
  if (m_fadeTotal == 0) {
    m_fadeTotal = m_fadeLeft = m_fadeRequest.load(std::memory_order_relaxed);
  }
  if (m_fadeTotal != 0 && state != kPlaying) {
    // Stalled or paused while fading: nothing more to fade.
    if (state != kStopped) {
      endFade();
    }
    return;
  }
  if (state == kStalled) {
    const std::size_t have = m_pcm.availableFrames();
    // After a seek the audio comes from the disk, far faster than it plays: a short start will do.
    const std::size_t needed = m_seekStart.load(std::memory_order_relaxed) ? m_seekStartFrames : m_prebufferFrames;
    if (have >= needed || (m_decoderDone.load() && have > 0)) {
      m_seekStart.store(false, std::memory_order_relaxed);
      if (m_state.compare_exchange_strong(state, kPlaying) && !m_firstBuffering.exchange(false)) {
        m_events.fetch_or(kResumeEvent);
      }
      state = kPlaying;
    } else if (m_decoderDone.load() && have == 0) {
      if (m_state.compare_exchange_strong(state, kStopped)) {
        raiseEnd();
      }
      return;
    }
  }
  if (state != kPlaying) {
    return;
  }
  const float volume = m_volume.load(std::memory_order_relaxed);
  const std::size_t pieceFrames = static_cast<std::size_t>(m_settings.outputRateHz) / 200;
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t want = std::min(frames - done, kMixChunkFrames);
    const std::size_t got = m_pcm.read(m_mixScratch.data(), want);
    const bool faded = m_fadeTotal != 0 && applyFade(m_mixScratch.data(), got);
    // In runs that end where a level piece ends, so the inner loop has no branch.
    for (std::size_t i = 0; i < got;) {
      const std::size_t run = std::min(got - i, pieceFrames - m_pieceFramesDone);
      const float* in = m_mixScratch.data() + i * 2;
      float* out = mix + (done + i) * 2;
      float peakLeft = m_pieceLeft, peakRight = m_pieceRight;
      for (std::size_t k = 0; k < run; ++k) {
        const float left = in[k * 2] * volume;
        const float right = in[k * 2 + 1] * volume;
        out[k * 2] += left;
        out[k * 2 + 1] += right;
        peakLeft = std::max(peakLeft, std::fabs(left));
        peakRight = std::max(peakRight, std::fabs(right));
      }
      m_pieceLeft = peakLeft;
      m_pieceRight = peakRight;
      m_pieceFramesDone += run;
      i += run;
      if (m_pieceFramesDone >= pieceFrames) {
        m_peaks[m_peakPiece].store(toLevel(m_pieceLeft) | (toLevel(m_pieceRight) << 16), std::memory_order_relaxed);
        m_peakPiece = (m_peakPiece + 1) % m_peaks.size();
        m_pieceFramesDone = 0;
        m_pieceLeft = m_pieceRight = 0;
      }
    }
    done += got;
    if (faded) {
      endFade();
      return;
    }
    if (got < want) {
      // Ran dry: either the end of the stream or a stall.
      std::uint8_t playing = kPlaying;
      if (m_decoderDone.load()) {
        if (m_state.compare_exchange_strong(playing, kStopped)) {
          raiseEnd();
        }
      } else if (m_state.compare_exchange_strong(playing, kStalled)) {
        m_events.fetch_or(kStallEvent);
      }
      for (auto& peak : m_peaks) {
        peak.store(0, std::memory_order_relaxed);
      }
      return;
    }
  }
}

// ---- timeshift ----

void Stream::noteMapping(std::uint64_t ringFrame, std::uint64_t liveFrame) {
  std::lock_guard lock(m_mapMutex);
  if (!m_ringMap.empty()) {
    const RingMap& last = m_ringMap.back();
    if (ringFrame >= last.ring && last.live + (ringFrame - last.ring) == liveFrame) {
      return;  // goes on as before
    }
  }
  if (m_ringMap.size() >= kMaxRingMaps) {
    m_ringMap.pop_front();
  }
  m_ringMap.push_back({ringFrame, liveFrame});
}

std::uint64_t Stream::liveFrameOfRing(std::uint64_t ringFrame) {
  std::lock_guard lock(m_mapMutex);
  for (auto it = m_ringMap.rbegin(); it != m_ringMap.rend(); ++it) {
    if (it->ring <= ringFrame) {
      return it->live + (ringFrame - it->ring);
    }
  }
  return ringFrame;
}

std::uint64_t Stream::playedFrame() {
  return liveFrameOfRing(m_pcm.writtenTotal() - m_pcm.availableFrames());
}

bool Stream::oldestKeptLocked(std::uint64_t& frame) {
  const std::uint64_t start = m_tape->startOffset();
  while (!m_seekPoints.empty() && m_seekPoints.front().offset < start) {
    m_seekPoints.pop_front();
  }
  while (m_headerSets.size() > 1 && m_headerSets[1].start <= start) {
    m_headerSets.pop_front();
  }
  if (m_seekPoints.empty()) {
    return false;
  }
  frame = m_seekPoints.front().frame;
  return true;
}

std::uint64_t Stream::offsetOfFrameLocked(std::uint64_t frame) const {
  if (m_seekPoints.empty()) {
    return 0;
  }
  auto next = std::upper_bound(m_seekPoints.begin(), m_seekPoints.end(), frame,
                               [](std::uint64_t f, const SeekPoint& point) { return f < point.frame; });
  if (next == m_seekPoints.begin()) {
    return next->offset;
  }
  const SeekPoint& before = *(next - 1);
  std::uint64_t endOffset = m_tape->appendedBytes();
  std::uint64_t endFrame = m_liveFrames.load();
  if (next != m_seekPoints.end()) {
    endOffset = next->offset;
    endFrame = next->frame;
  }
  if (endFrame <= before.frame || endOffset <= before.offset) {
    return before.offset;
  }
  // Between two points the bytes run about evenly with the audio.
  const double share = static_cast<double>(frame - before.frame) / static_cast<double>(endFrame - before.frame);
  return before.offset +
         static_cast<std::uint64_t>(std::min(share, 1.0) * static_cast<double>(endOffset - before.offset));
}

bool Stream::pushFromTape(std::vector<float>& frames, std::uint64_t liveFrame, const std::atomic<bool>& stop) {
  const std::size_t total = frames.size() / PcmRing::kChannels;
  noteMapping(m_pcm.writtenTotal(), liveFrame);
  m_effects.process(frames.data(), total, PcmRing::kChannels);
  if (m_leveller) {
    m_leveller->process(frames.data(), total);
  }
  std::size_t done = 0;
  while (done < total && !stop.load() && !m_stopping.load()) {
    done += m_pcm.write(frames.data() + done * PcmRing::kChannels, total - done);
    if (done < total) {
      std::this_thread::sleep_for(kTapePushWait);
    }
  }
  return done == total;
}

void Stream::onTapeEnd(const TapePlayer* player) {
  // The tape is played out and nothing more comes: the stream ends once the ring has run dry.
  if (m_playerId.load() == player && m_liveDone.load()) {
    m_decoderDone = true;
  }
}

void Stream::detachLiveLocked() {
  {
    std::lock_guard lock(m_sleepMutex);
    m_liveAttached = false;
  }
  m_sleepEnds.notify_all();
  std::lock_guard producer(m_producerMutex);  // the live decoder has left the ring once this is had
}

void Stream::flushLocked() {
  m_pcm.discardWritten();
  m_seekStart = true;
  std::uint8_t state = m_state.load();
  if (state == kPlaying) {
    // Buffers as at the start: no stall is told for a seek.
    m_firstBuffering = true;
    m_state.compare_exchange_strong(state, kStalled);
  }
}

ErrorCode Stream::startPlayerLocked(std::uint64_t target) {
  TapePlayer::Start start;
  {
    std::lock_guard lock(m_mapMutex);
    std::uint64_t oldest = 0;
    if (!oldestKeptLocked(oldest)) {
      return ErrorCode::NotAvailable;
    }
    target = std::max(target, oldest);
    // What comes next in the ring is the target: the position says so before its audio arrives.
    if (m_ringMap.size() >= kMaxRingMaps) {
      m_ringMap.pop_front();
    }
    m_ringMap.push_back({m_pcm.writtenTotal(), target});
    auto next = std::upper_bound(m_seekPoints.begin(), m_seekPoints.end(), target,
                                 [](std::uint64_t f, const SeekPoint& point) { return f < point.frame; });
    const auto align = next - 1;  // exists: target >= the first point's frame
    start.alignOffset = align->offset;
    start.alignFrame = align->frame;
    start.offset = align->offset;
    if (align != m_seekPoints.begin()) {
      // A second before, so the decoder is settled when it reaches the aligning packet.
      start.offset = (align - 1)->offset;
    }
    for (const tape::Mark& mark : m_tape->marks()) {
      if (mark.kind != tape::MarkKind::Title && mark.offset > start.offset && mark.offset <= start.alignOffset) {
        start.offset = start.alignOffset;  // no run-up across a new section
      }
    }
    // The Ogg headers or TS tables in force there, unless the start is among them.
    for (auto it = m_headerSets.rbegin(); it != m_headerSets.rend(); ++it) {
      if (it->start <= start.offset) {
        if (start.offset >= it->end) {
          start.headers = it->bytes;
        }
        break;
      }
    }
  }
  start.tape = m_tape;
  start.firstFrame = target;
  start.contentType = m_hls ? std::string() : m_answer.contentType;
  start.outputRateHz = m_settings.outputRateHz;
  start.openTimeout = m_settings.net.dataTimeout;
  start.sourceDone = &m_liveDone;
  m_player.reset();
  m_player = std::make_unique<TapePlayer>(
      std::move(start),
      [this](std::vector<float>& frames, std::uint64_t liveFrame, const std::atomic<bool>& stop) {
        return pushFromTape(frames, liveFrame, stop);
      },
      [this](const TapePlayer* player) { onTapeEnd(player); });
  m_playerId = m_player.get();
  return ErrorCode::Ok;
}

ErrorCode Stream::seekToLocked(std::optional<std::uint64_t> target, double seconds) {
  // What plays now stops filling the ring first: the audio heard until then is what the seek
  // is relative to, and what the ring holds beyond it is dropped right after.
  if (m_liveAttached.load()) {
    detachLiveLocked();
  }
  m_playerId = nullptr;
  m_player.reset();
  if (!target) {
    const double to = static_cast<double>(playedFrame()) + seconds * m_settings.outputRateHz;
    if (to < 0) {
      m_movedToOldest = true;  // before anything the stream ever sent: the oldest kept it is
    }
    target = static_cast<std::uint64_t>(std::clamp(to, 0.0, 1e18));
  }
  // Within the playback buffer of the edge: that is live.
  if (*target + m_pcm.capacityFrames() >= m_liveFrames.load()) {
    return goLiveLocked();
  }
  std::uint64_t oldest = 0;
  {
    std::lock_guard lock(m_mapMutex);
    if (!oldestKeptLocked(oldest)) {
      return goLiveLocked();
    }
  }
  if (*target < oldest) {
    m_movedToOldest = true;
  }
  flushLocked();
  return startPlayerLocked(*target);
}

ErrorCode Stream::goLiveLocked() {
  if (m_liveAttached.load() && !m_player) {
    return ErrorCode::Ok;
  }
  m_playerId = nullptr;
  m_player.reset();
  flushLocked();
  // The live decoder keeps up with the station only: it starts on a full half buffer, as a
  // station does, which its kept audio fills at once.
  m_seekStart = false;
  std::uint8_t state = m_state.load();
  if (state == kPaused) {
    // Live is heard at once: a paused stream would stop the live decoder, and so the tape.
    m_firstBuffering = true;
    m_state.compare_exchange_strong(state, kStalled);
  }
  {
    std::lock_guard lock(m_sleepMutex);
    m_reattach = true;
    m_liveAttached = true;
  }
  m_sleepEnds.notify_all();
  if (m_liveDone.load()) {
    m_decoderDone = true;
  }
  return ErrorCode::Ok;
}

ErrorCode Stream::seekBy(double seconds) {
  if (!canShift()) {
    return ErrorCode::NotAvailable;
  }
  std::lock_guard shift(m_shiftMutex);
  if (m_stopping.load()) {
    return ErrorCode::NotAvailable;
  }
  m_movedToOldest = false;
  return seekToLocked(std::nullopt, seconds);
}

ErrorCode Stream::goLive() {
  if (!m_tape) {
    return ErrorCode::NotAvailable;
  }
  std::lock_guard shift(m_shiftMutex);
  m_movedToOldest = false;
  return goLiveLocked();
}

TimeshiftPosition Stream::timeshiftPosition() {
  TimeshiftPosition position;
  if (!m_tape) {
    return position;
  }
  {
    // The tape dropped what its player was still to read (it sat at the oldest audio of a full
    // tape): it went on further on, so the audio heard is no longer where the count says. Started
    // again at the oldest audio kept, it is, and the position says so.
    std::lock_guard shift(m_shiftMutex);
    if (m_player && m_player->fellOff() && !m_stopping.load()) {
      std::uint64_t oldest = 0;
      bool kept = false;
      {
        std::lock_guard map(m_mapMutex);
        kept = oldestKeptLocked(oldest);
      }
      if (kept) {
        m_movedToOldest = true;
        seekToLocked(oldest, 0);
      }
    }
  }
  const double rate = m_settings.outputRateHz;
  const std::uint64_t edge = m_liveFrames.load();
  const std::uint64_t played = std::min(playedFrame(), edge);
  position.live = m_liveAttached.load() && m_playerId.load() == nullptr;
  position.movedToOldest = m_movedToOldest.load();
  std::uint64_t offset = 0;
  {
    std::lock_guard lock(m_mapMutex);
    std::uint64_t oldest = 0;
    if (!canShift() || !oldestKeptLocked(oldest)) {
      return position;
    }
    position.available = true;
    position.extentSeconds = edge > oldest ? static_cast<double>(edge - oldest) / rate : 0.0;
    position.positionSeconds = position.live     ? position.extentSeconds
                               : played > oldest ? static_cast<double>(played - oldest) / rate
                                                 : 0.0;
    offset = offsetOfFrameLocked(played);
  }
  position.behindSeconds = position.live ? 0.0 : static_cast<double>(edge - played) / rate;
  if (std::optional<tape::Mark> title = m_tape->titleAt(offset)) {
    position.title = std::move(title->title);
  }
  return position;
}

void Stream::scanHeaders(const std::uint8_t* data, std::size_t size) {
  if (!m_headersChecked) {
    m_headersChecked = true;
    const recording::Container container =
        recording::detectContainer(data, size, m_hls ? std::string_view() : std::string_view(m_answer.contentType));
    // Only these need something in front of the first packet a decoder starts at.
    if (container == recording::Container::OggVorbis || container == recording::Container::OggOpus ||
        container == recording::Container::MpegTs) {
      m_scanner = recording::BoundaryScanner::create(container, 0);
    }
  }
  if (m_scanner) {
    m_scanner->feed(data, size, [this](const recording::Unit& unit) { onUnit(unit); });
  }
}

void Stream::onUnit(const recording::Unit& unit) {
  const bool header = unit.kind == recording::UnitKind::Header;
  std::lock_guard lock(m_mapMutex);
  if (!header) {
    if (m_inHeaders && m_headerSets.size() > 1 &&
        m_headerSets.back().bytes == m_headerSets[m_headerSets.size() - 2].bytes) {
      m_headerSets.pop_back();  // a TS segment's tables, the same as before
    }
    m_inHeaders = false;
    return;
  }
  if (!m_inHeaders || unit.startsStream) {
    if (m_headerSets.size() >= kMaxHeaderSets) {
      m_headerSets.pop_front();
    }
    m_headerSets.push_back({unit.offset, unit.offset, {}});
  }
  m_inHeaders = true;
  HeaderSet& set = m_headerSets.back();
  set.bytes.insert(set.bytes.end(), unit.data, unit.data + unit.size);
  set.end = unit.offset + unit.size;
}

}  // namespace qv::engine
