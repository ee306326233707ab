/*
 * Decodes a network stream with FFmpeg into interleaved stereo float samples at the output rate.
 * Bytes come from a ByteRing through a custom AVIO read callback, readPacket(). That callback also
 * enforces the open deadline and a data budget, reports bytes, idle waits and boundaries through
 * hooks, and turns a ring boundary into an end of input. open() picks a demuxer from the content
 * type or by probing, opens the codec, and decodes up to the first audio, which is kept in
 * m_pending. decode() hands that audio out first, then reads packets, feeds the codec and converts
 * frames. At a boundary it drains the codec and opens what follows as a new, probed input, so a
 * chained stream can change format. Ogg comments and packet positions reach hooks as byte offsets
 * counted across all inputs.
 */
#include "decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <chrono>
#include <utility>

namespace qv::engine {

namespace {

// Handed to avio_alloc_context. FFmpeg may swap this buffer for another, which is why the
// AVIOContext deleter frees io->buffer rather than the first pointer.
constexpr int kIoBufferSize = 8192;
// Enough for any frame header we read; small so that the first audio comes quickly.
constexpr int kProbeBytes = 32 * 1024;
// More consecutive packets than this that the codec refuses end decode() with Failed.
constexpr int kMaxConsecutiveErrors = 50;
// A stream that has shown no audio in this much data is not one we can play.
constexpr std::uint64_t kOpenBudgetBytes = 512 * 1024;

// Only exact matches work, so "audio/mpeg; charset=x" or "Audio/MPEG" gets nullptr and the input
// is probed instead.
const char* demuxerFor(const std::string& contentType) {
  if (contentType == "audio/mpeg" || contentType == "audio/mp3" || contentType == "audio/mpeg3" ||
      contentType == "audio/x-mpeg") {
    return "mp3";
  }
  if (contentType == "audio/aac" || contentType == "audio/aacp" || contentType == "audio/x-aac" ||
      contentType == "audio/x-aacp") {
    return "aac";
  }
  if (contentType == "audio/ogg" || contentType == "application/ogg" || contentType == "audio/opus" ||
      contentType == "audio/vorbis" || contentType == "audio/x-ogg") {
    return "ogg";
  }
  if (contentType == "audio/flac" || contentType == "audio/x-flac") {
    return "flac";
  }
  return nullptr;
}

// Produces one "key=value" string per entry, in dictionary order; an empty key with
// AV_DICT_IGNORE_SUFFIX matches every entry.
std::vector<std::string> commentsOf(const AVDictionary* dictionary) {
  std::vector<std::string> comments;
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
    comments.push_back(std::string(entry->key) + "=" + entry->value);
  }
  return comments;
}

}  // namespace

void FfmpegFree::operator()(AVFormatContext* format) const {
  // With AVFMT_FLAG_CUSTOM_IO set, this does not free the AVIOContext, which has its own deleter
  // below.
  avformat_close_input(&format);
}

void FfmpegFree::operator()(AVIOContext* io) const {
  av_freep(&io->buffer);
  avio_context_free(&io);
}

void FfmpegFree::operator()(AVCodecContext* codec) const {
  avcodec_free_context(&codec);
}

void FfmpegFree::operator()(SwrContext* swr) const {
  swr_free(&swr);
}

void FfmpegFree::operator()(AVPacket* packet) const {
  av_packet_free(&packet);
}

void FfmpegFree::operator()(AVFrame* frame) const {
  av_frame_free(&frame);
}

Decoder::Decoder(ByteRing& ring, int outputRateHz, std::chrono::milliseconds openTimeout, Hooks hooks)
    : m_ring(ring), m_outputRate(outputRateHz), m_hooks(std::move(hooks)), m_openTimeout(openTimeout) {}

// The members go in reverse order: frame, packet, resampler, codec, format, then its I/O.
Decoder::~Decoder() = default;

void Decoder::closeInput() {
  // The codec goes first, then the format context, and the I/O last, because the format context
  // reaches the I/O through pb.
  m_codec.reset();
  m_format.reset();
  m_io.reset();
}

int Decoder::readPacket(void* selfPointer, std::uint8_t* buffer, int size) {
  auto* self = static_cast<Decoder*>(selfPointer);
  // m_atBoundary stays set until reopenAfterBoundary() clears it, so every read after a boundary
  // returns end of file.
  if (self->m_atBoundary) {
    return AVERROR_EOF;  // demuxers read again after an end: what follows is the next input's
  }
  // Only a timed-out ring read loops. The 50 ms wait makes abort and the open deadline be checked
  // at least that often.
  while (!self->m_abort) {
    // A server that trickles bytes never trips the no-data time-out; the first audio has a limit.
    if (self->m_opening && std::chrono::steady_clock::now() > self->m_openDeadline) {
      self->m_openTimedOut = true;
      return AVERROR_EXIT;
    }
    std::size_t got = 0;
    switch (self->m_ring.read(buffer, static_cast<std::size_t>(size), got, std::chrono::milliseconds(50))) {
      case ByteRing::ReadStatus::Data:
        if (self->m_hooks.bytes) {
          self->m_hooks.bytes(buffer, got);
        }
        self->m_bytesRead += got;
        // For example, with m_inputStart at 1,000,000 and 600 KiB read since then without first
        // audio, the read fails with INVALIDDATA.
        if (self->m_opening && self->m_bytesRead - self->m_inputStart > kOpenBudgetBytes) {
          return AVERROR_INVALIDDATA;
        }
        return static_cast<int>(got);
      case ByteRing::ReadStatus::Finished:
        return AVERROR_EOF;
      case ByteRing::ReadStatus::Boundary:
        // The input ends here; decode() opens what follows as a new one.
        self->m_atBoundary = true;
        if (self->m_hooks.boundary) {
          // The hook gets the boundary's offset, counted in all bytes read so far.
          self->m_hooks.boundary(self->m_bytesRead);
        }
        return AVERROR_EOF;
      case ByteRing::ReadStatus::Closed:
        // A closed ring ends with AVERROR_EXIT, which FFmpeg treats as a failure rather than an
        // end of data.
        return AVERROR_EXIT;
      case ByteRing::ReadStatus::TimedOut:
        if (self->m_hooks.idle) {
          self->m_hooks.idle();
        }
        break;
    }
  }
  return AVERROR_EXIT;
}

ErrorCode Decoder::open(const std::string& contentType) {
  m_openDeadline = std::chrono::steady_clock::now() + m_openTimeout;
  const ErrorCode result = openInput(contentType);
  // A timed-out open reports Timeout whatever openInput() returned, since FFmpeg saw only
  // AVERROR_EXIT or the interrupt.
  return m_openTimedOut ? ErrorCode::Timeout : result;
}

ErrorCode Decoder::openInput(const std::string& contentType) {
  // The ring offset where this input begins; the open budget and every reported position are
  // measured from it.
  m_inputStart = m_bytesRead;
  if (!allocateInput()) {
    return ErrorCode::Unknown;
  }
  const AVInputFormat* input = nullptr;
  if (const ErrorCode found = findDemuxer(contentType, input); found != ErrorCode::Ok) {
    return found;
  }
  AVDictionary* options = nullptr;
  // Turns off FFmpeg's frame-rate probing; av_dict_free below releases any entry
  // avformat_open_input did not use.
  av_dict_set(&options, "fpsprobesize", "0", 0);
  // avformat_open_input frees the context on failure, and takes it by address.
  AVFormatContext* format = m_format.release();
  const int opened = avformat_open_input(&format, nullptr, input, &options);
  m_format.reset(format);
  av_dict_free(&options);
  if (opened < 0) {
    // End of data within the budget means the server closed early, for example after 10 KB. An end
    // past the budget, or any other error, means an unsupported format.
    return opened == AVERROR_EOF && m_bytesRead - m_inputStart <= kOpenBudgetBytes ? ErrorCode::ClosedEarly
                                                                                   : ErrorCode::UnsupportedFormat;
  }
  m_streamIndex = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (m_streamIndex < 0) {
    // Raw formats learn their stream from the first packet.
    if (m_format->nb_streams == 0 || m_format->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
      return ErrorCode::UnsupportedFormat;
    }
    m_streamIndex = 0;
  }
  if (const ErrorCode codec = openCodec(); codec != ErrorCode::Ok) {
    return codec;
  }
  // input is not null here, because findDemuxer() returns Ok only with a demuxer. The initial
  // comments are reported with true, and the flag is cleared so readOggComments() does not send
  // them again.
  if (std::string_view(input->name) == "ogg" && m_hooks.oggComments) {
    m_lastComments = commentsOf(m_format->streams[m_streamIndex]->metadata);
    m_hooks.oggComments(m_lastComments, true, static_cast<std::int64_t>(m_inputStart));
    m_format->streams[m_streamIndex]->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
  }
  return decodeFirstAudio();
}

bool Decoder::allocateInput() {
  // If avio_alloc_context fails, the buffer is freed here; otherwise the I/O context owns it.
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  m_io.reset(avio_alloc_context(ioBuffer, kIoBufferSize, 0, this, &Decoder::readPacket, nullptr, nullptr));
  if (!m_io) {
    av_free(ioBuffer);
  }
  m_format.reset(avformat_alloc_context());
  // The packet and frame are kept across inputs; only the I/O and format contexts are new for each
  // input.
  if (!m_packet) {
    m_packet.reset(av_packet_alloc());
  }
  if (!m_frame) {
    m_frame.reset(av_frame_alloc());
  }
  if (!ioBuffer || !m_io || !m_format || !m_packet || !m_frame) {
    return false;
  }
  // The input is not seekable, the small probe size gets audio out sooner, and analysis of
  // duration is skipped. The interrupt callback lets a blocking FFmpeg call stop on abort or an
  // open time-out.
  m_io->seekable = 0;
  m_format->pb = m_io.get();
  m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
  m_format->probesize = kProbeBytes;
  m_format->max_analyze_duration = 0;
  m_format->interrupt_callback = {[](void* self) {
                                    auto* decoder = static_cast<Decoder*>(self);
                                    return decoder->m_abort || decoder->m_openTimedOut ? 1 : 0;
                                  },
                                  this};
  return true;
}

ErrorCode Decoder::findDemuxer(const std::string& contentType, const AVInputFormat*& input) {
  if (const char* name = demuxerFor(contentType)) {
    input = av_find_input_format(name);
  } else {
    // Probing reads through readPacket(), so it counts against the open budget and the deadline.
    const int probed = av_probe_input_buffer2(m_io.get(), &input, nullptr, nullptr, 0, kProbeBytes);
    if (probed < 0 || !input) {
      // An abort during probing is reported as ClosedEarly rather than as a format problem.
      return m_abort ? ErrorCode::ClosedEarly : ErrorCode::UnsupportedFormat;
    }
  }
  // Accepted are demuxer names containing "mp3" or "mpegts", names equal to "aac", "ogg" or
  // "flac", and names starting with "mov,"; anything else is unsupported.
  const bool knownAudio = input && (std::string_view(input->name).find("mp3") != std::string_view::npos ||
                                    std::string_view(input->name) == "aac" || std::string_view(input->name) == "ogg" ||
                                    std::string_view(input->name) == "flac" ||
                                    std::string_view(input->name).find("mpegts") != std::string_view::npos ||
                                    std::string_view(input->name).starts_with("mov,"));
  return knownAudio ? ErrorCode::Ok : ErrorCode::UnsupportedFormat;
}

ErrorCode Decoder::decodeFirstAudio() {
  // The format is known once audio has been decoded.
  while (m_pending.empty()) {
    // decode() is given m_pending itself, so it skips handing out pending samples and keeps
    // decoding until the first audio lands there.
    switch (decode(m_pending)) {
      case Result::Audio:
        break;
      case Result::End:
        // An end past the budget means data that never became audio; an end within the budget
        // means the stream closed early.
        return m_bytesRead - m_inputStart > kOpenBudgetBytes ? ErrorCode::UnsupportedFormat : ErrorCode::ClosedEarly;
      case Result::Failed:
        return ErrorCode::DecodeFailed;
    }
  }
  // Clearing m_opening lifts the deadline and the budget in readPacket() for the rest of this
  // input.
  m_opening = false;
  return ErrorCode::Ok;
}

ErrorCode Decoder::openCodec() {
  const AVCodecParameters* parameters = m_format->streams[m_streamIndex]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) {
    return ErrorCode::NoCodec;
  }
  // This replaces any earlier codec context, so the same call also serves new extradata in the
  // middle of a stream.
  m_codec.reset(avcodec_alloc_context3(codec));
  if (!m_codec || avcodec_parameters_to_context(m_codec.get(), parameters) < 0 ||
      avcodec_open2(m_codec.get(), codec, nullptr) < 0) {
    return ErrorCode::NoCodec;
  }
  // For example, 128000 bit/s gives 128; 0 when the parameters carry no rate, which decode() later
  // updates from the codec.
  m_bitrateKbps = static_cast<int>(parameters->bit_rate / 1000);
  m_codecName = codec->name;
  return ErrorCode::Ok;
}

void Decoder::readOggComments(AVPacket* packet) {
  if (!m_hooks.oggComments) {
    return;
  }
  std::size_t size = 0;
  const std::uint8_t* packed = av_packet_get_side_data(packet, AV_PKT_DATA_METADATA_UPDATE, &size);
  // packet->pos is relative to this input, so adding m_inputStart gives a ring offset; an unknown
  // position (-1) falls back to the bytes read so far.
  const auto position = static_cast<std::int64_t>(
      packet->pos >= 0 ? m_inputStart + static_cast<std::uint64_t>(packet->pos) : m_bytesRead);
  AVStream* stream = m_format->streams[m_streamIndex];
  // An update arrives either as packed side data or through the stream's metadata flag. The flag
  // is cleared in both cases so that one update is not reported twice.
  if (packed) {
    AVDictionary* dictionary = nullptr;
    if (av_packet_unpack_dictionary(packed, size, &dictionary) >= 0) {
      deliverComments(commentsOf(dictionary), position);
    }
    av_dict_free(&dictionary);
    stream->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
  } else if (stream->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) {
    stream->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
    deliverComments(commentsOf(stream->metadata), position);
  }
}

void Decoder::deliverComments(std::vector<std::string> comments, std::int64_t position) {
  // The demuxer also reports the first stream's comments again with its first packet.
  if (comments != m_lastComments) {
    m_lastComments = comments;
    m_hooks.oggComments(std::move(comments), false, position);
  }
}

Decoder::Result Decoder::decode(std::vector<float>& out) {
  // Samples left over from an open or a reopen are handed out first, before any new decoding.
  if (!m_pending.empty() && &out != &m_pending) {
    out.insert(out.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    return Result::Audio;
  }
  while (true) {
    // The codec is asked for a frame first, and a packet is read only when it has nothing to give.
    const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
    if (received == 0) {
      // Frame-based codecs learn their bit rate from the frames, after the parameters were read.
      if (m_codec->bit_rate > 0) {
        m_bitrateKbps = static_cast<int>(m_codec->bit_rate / 1000);
      }
      const bool converted = convert(m_frame.get(), out);
      av_frame_unref(m_frame.get());
      if (!converted) {
        return Result::Failed;
      }
      // A frame that produced no samples does not end the call; the loop goes on to the next
      // frame.
      if (!out.empty()) {
        return Result::Audio;
      }
      continue;
    }
    // Once draining has started, anything other than a frame ends the input, as a codec EOF does.
    if (received == AVERROR_EOF || m_draining) {
      if (m_atBoundary) {
        // What the codec held is out: the next section may be another format, found afresh.
        if (!reopenAfterBoundary()) {
          return Result::Failed;
        }
        // The new input's first audio waits in m_pending and is appended here, unless out is
        // m_pending itself.
        if (&out != &m_pending) {
          out.insert(out.end(), m_pending.begin(), m_pending.end());
          m_pending.clear();
        }
        return Result::Audio;
      }
      return Result::End;
    }
    const int read = av_read_frame(m_format.get(), m_packet.get());
    // This includes the EOF that readPacket() returns at a boundary, so a boundary also goes
    // through draining before the reopen.
    if (read < 0) {
      // The end of the data, or an error we cannot read past: what the codec holds is still heard.
      m_draining = true;
      avcodec_send_packet(m_codec.get(), nullptr);
      continue;
    }
    // Packets of other streams are dropped.
    if (m_packet->stream_index != m_streamIndex) {
      av_packet_unref(m_packet.get());
      continue;
    }
    if (m_format->iformat && std::string_view(m_format->iformat->name) == "ogg") {
      readOggComments(m_packet.get());
    }
    if (m_hooks.packet && m_packet->pos >= 0) {
      // The hook pairs the packet's ring offset with the number of output frames produced before
      // it.
      m_hooks.packet(static_cast<std::int64_t>(m_inputStart) + m_packet->pos, m_framesOut);
    }
    std::size_t extradataSize = 0;
    if (av_packet_get_side_data(m_packet.get(), AV_PKT_DATA_NEW_EXTRADATA, &extradataSize) && extradataSize > 0) {
      // A chained Ogg stream with new codec headers: the codec starts afresh.
      if (openCodec() != ErrorCode::Ok) {
        av_packet_unref(m_packet.get());
        return Result::Failed;
      }
    }
    const int sent = avcodec_send_packet(m_codec.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    // EAGAIN is not counted as an error. Up to 50 refused packets in a row are tolerated, and the
    // 51st ends decoding.
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      // Streams joined mid-frame start with damaged data; only a run of failures is fatal.
      if (++m_consecutiveErrors > kMaxConsecutiveErrors) {
        return Result::Failed;
      }
    } else {
      m_consecutiveErrors = 0;
    }
  }
}

bool Decoder::reopenAfterBoundary() {
  // The state is reset as for a fresh open: the deadline restarts and m_opening is set, so the
  // budget applies to the new input.
  closeInput();
  m_atBoundary = false;
  m_draining = false;
  m_consecutiveErrors = 0;
  m_opening = true;
  m_openDeadline = std::chrono::steady_clock::now() + m_openTimeout;
  // The new input decodes its first audio into m_pending, which the next decode() hands out.
  std::vector<float> first;
  // m_pending is emptied so that decodeFirstAudio(), which loops while it is empty, decodes the
  // new input. The earlier samples are put back in front afterwards, keeping their order.
  m_pending.swap(first);
  // An empty content type forces probing, since nothing says what format the new section has.
  const bool reopened = openInput(std::string()) == ErrorCode::Ok && !m_openTimedOut;
  m_pending.insert(m_pending.begin(), first.begin(), first.end());
  m_opening = false;
  return reopened;
}

bool Decoder::convert(AVFrame* frame, std::vector<float>& out) {
  const int channels = frame->ch_layout.nb_channels;
  if (channels <= 0 || frame->sample_rate <= 0) {
    // A frame with no channels or no rate is skipped; returning true lets decode() go on.
    return true;  // nothing we can place; skip it
  }
  m_sourceRate = frame->sample_rate;
  m_sourceChannels = channels;
  const auto frames = static_cast<std::size_t>(frame->nb_samples);
  // Float mono or stereo at the output rate (most MP3, AAC and Vorbis stations) needs no resampler:
  // interleaving is all there is to do.
  if (frame->sample_rate == m_outputRate && channels <= 2 &&
      (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) && !m_swr) {
    const std::size_t start = out.size();
    out.resize(start + frames * 2);
    float* target = out.data() + start;
    if (frame->format == AV_SAMPLE_FMT_FLTP) {
      const auto* left = reinterpret_cast<const float*>(frame->extended_data[0]);
      // channels - 1 is the last channel, so for stereo the right side is plane 1, and for mono it
      // is plane 0 again, duplicating the left.
      const auto* right = reinterpret_cast<const float*>(frame->extended_data[channels - 1]);
      for (std::size_t i = 0; i < frames; ++i) {
        target[i * 2] = left[i];
        target[i * 2 + 1] = right[i];
      }
    } else {
      const auto* source = reinterpret_cast<const float*>(frame->extended_data[0]);
      for (std::size_t i = 0; i < frames; ++i) {
        target[i * 2] = source[i * static_cast<std::size_t>(channels)];
        target[i * 2 + 1] = source[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channels - 1)];
      }
    }
    m_framesOut += frames;
    return true;
  }
  // The resampler is rebuilt when the rate, format or channel count changes; a layout change with
  // the same count keeps it.
  if (!m_swr || frame->sample_rate != m_swrRate || frame->format != m_swrFormat || channels != m_swrChannels) {
    m_swr.reset();
    // Mono stays mono here and is copied to both channels below, at full level.
    AVChannelLayout outLayout;
    // Output is mono for mono input and stereo for anything else, so swresample mixes more
    // channels down to two.
    av_channel_layout_default(&outLayout, channels == 1 ? 1 : 2);
    SwrContext* swr = nullptr;
    const int set = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, m_outputRate, &frame->ch_layout,
                                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    m_swr.reset(swr);
    if (set < 0 || swr_init(m_swr.get()) < 0) {
      m_swr.reset();
      return false;
    }
    m_swrRate = frame->sample_rate;
    m_swrFormat = frame->format;
    m_swrChannels = channels;
  }
  const int outChannels = channels == 1 ? 1 : 2;
  // An upper bound on the samples this call can produce, including any the resampler has buffered.
  const int capacity = swr_get_out_samples(m_swr.get(), frame->nb_samples);
  if (capacity <= 0) {
    return true;
  }
  // m_scratch counts floats, so it holds capacity frames times outChannels.
  m_scratch.resize(static_cast<std::size_t>(capacity) * outChannels);
  auto* target = reinterpret_cast<std::uint8_t*>(m_scratch.data());
  const int made = swr_convert(m_swr.get(), &target, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                               frame->nb_samples);
  if (made < 0) {
    return false;
  }
  const std::size_t start = out.size();
  // Mono is written to both sides: 1152 mono frames become 2304 floats.
  out.resize(start + static_cast<std::size_t>(made) * 2);
  for (int i = 0; i < made; ++i) {
    const float left = m_scratch[static_cast<std::size_t>(i * outChannels)];
    out[start + static_cast<std::size_t>(i) * 2] = left;
    out[start + static_cast<std::size_t>(i) * 2 + 1] =
        outChannels == 1 ? left : m_scratch[static_cast<std::size_t>(i * 2 + 1)];
  }
  // m_framesOut counts output frames from both paths; the packet hook reports it.
  m_framesOut += static_cast<std::uint64_t>(made);
  return true;
}

}  // namespace qv::engine
