/*
 * Converts between UTF-8 strings and filesystem paths, and rewrites a recorded ADTS or MPEG-TS
 * stream into a standalone file with FFmpeg. The input is opened with a forced demuxer and its
 * best audio stream is chosen. AAC becomes an ipod-muxed .m4a and MP3 becomes .mp3, with packets
 * copied without re-encoding and timestamps shifted to start at zero. The deleters below free the
 * FFmpeg objects on every early return.
 */
#include "file_finishing.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>

namespace qv::recording {
namespace {

struct InputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
  void operator()(AVFormatContext* context) const {
    // pb is set only after avio_open succeeds, so it is closed only when it is set, and the
    // context is freed either way.
    if (context->pb != nullptr) {
      avio_closep(&context->pb);
    }
    avformat_free_context(context);
  }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::string avError(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view text) {
  // Builds the path from char8_t so that the bytes are read as UTF-8 on every platform, not in the
  // local narrow encoding.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

RemuxResult remuxAudio(const std::filesystem::path& in, Container container, const std::filesystem::path& out) {
  RemuxResult result;
  // The demuxer is chosen from the container instead of being probed from the raw bytes.
  const AVInputFormat* format = av_find_input_format(container == Container::MpegTs ? "mpegts" : "aac");
  AVFormatContext* rawInput = nullptr;
  // FFmpeg takes file names in UTF-8 on every platform.
  int status = avformat_open_input(&rawInput, utf8FromPath(in).c_str(), format, nullptr);
  if (status < 0) {
    result.error = avError("the recorded stream cannot be read again", status);
    return result;
  }
  std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
  // Reads ahead until the codec parameters are known, since the copy below needs them.
  if ((status = avformat_find_stream_info(input.get(), nullptr)) < 0) {
    result.error = avError("the recorded stream cannot be read again", status);
    return result;
  }
  const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio < 0) {
    result.error = "the recorded stream holds no audio";
    return result;
  }
  const AVStream* source = input->streams[audio];
  const char* muxer = nullptr;
  // The codec found decides the muxer, extension and tag format; any other codec is refused.
  if (source->codecpar->codec_id == AV_CODEC_ID_AAC) {
    muxer = "ipod";
    result.extension = ".m4a";
    result.tags = TagFormat::Mp4;
  } else if (source->codecpar->codec_id == AV_CODEC_ID_MP3) {
    muxer = "mp3";
    result.extension = ".mp3";
    result.tags = TagFormat::Id3v2;
  } else {
    result.error = "the stream's codec cannot be kept in a file of its own";
    return result;
  }

  AVFormatContext* rawOutput = nullptr;
  const std::string outName = utf8FromPath(out);
  if ((status = avformat_alloc_output_context2(&rawOutput, nullptr, muxer, outName.c_str())) < 0) {
    result.error = avError("the file cannot be made", status);
    return result;
  }
  std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
  AVStream* target = avformat_new_stream(output.get(), nullptr);
  if (target == nullptr || avcodec_parameters_copy(target->codecpar, source->codecpar) < 0) {
    result.error = "the file cannot be made";
    return result;
  }
  // Clearing the codec tag lets the new muxer pick its own, since the input container's tag may
  // not be valid in the output.
  target->codecpar->codec_tag = 0;
  // This is only a hint: the muxer may change time_base in avformat_write_header, so packets are
  // rescaled to the value read after that call.
  target->time_base = source->time_base;
  if ((status = avio_open(&output->pb, outName.c_str(), AVIO_FLAG_WRITE)) < 0) {
    result.error = avError("the file cannot be written", status);
    return result;
  }
  if ((status = avformat_write_header(output.get(), nullptr)) < 0) {
    result.error = avError("the file cannot be written", status);
    return result;
  }
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  // Stays AV_NOPTS_VALUE until the first packet with any timestamp. For example, a first dts of
  // 90000 turns a later dts of 93000 into 3000.
  std::int64_t first = AV_NOPTS_VALUE;
  while ((status = av_read_frame(input.get(), packet.get())) >= 0) {
    if (packet->stream_index != audio) {
      av_packet_unref(packet.get());
      continue;
    }
    // The file's time starts at its first packet, whatever the stream's clock said.
    const std::int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (first == AV_NOPTS_VALUE && stamp != AV_NOPTS_VALUE) {
      first = stamp;
    }
    if (first != AV_NOPTS_VALUE) {
      if (packet->pts != AV_NOPTS_VALUE) {
        packet->pts -= first;
      }
      if (packet->dts != AV_NOPTS_VALUE) {
        packet->dts -= first;
      }
    }
    av_packet_rescale_ts(packet.get(), source->time_base, target->time_base);
    // The output has one stream, index 0. A pos of -1 marks the input file position as unknown to
    // the muxer.
    packet->stream_index = 0;
    packet->pos = -1;
    if ((status = av_interleaved_write_frame(output.get(), packet.get())) < 0) {
      result.error = avError("the file cannot be written", status);
      return result;
    }
  }
  // av_read_frame stops on any negative status, and only end of file counts as a complete read.
  if (status != AVERROR_EOF) {
    result.error = avError("the recorded stream cannot be read again", status);
    return result;
  }
  // The trailer is written before closing, and a close failure is reported too; avio_closep nulls
  // pb, so OutputCloser does not close it again.
  if ((status = av_write_trailer(output.get())) < 0 || (status = avio_closep(&output->pb)) < 0) {
    result.error = avError("the file cannot be written", status);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace qv::recording
