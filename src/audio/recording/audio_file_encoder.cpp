// FFmpeg encoding of recorded audio: resampling and sample-format conversion
// through libswresample, a FIFO that cuts the input into the encoder's frame
// size, and a muxer that writes the file.
#include "audio/recording/audio_file_encoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace harkwell::audio {
namespace {

namespace fs = std::filesystem;

// PCM has no frame size of its own; this many frames go into each packet.
constexpr int kPcmFrameSize = 4096;

struct FormatTraits {
  const char* codecName;
  const char* muxerName;
  int maxChannels;
  bool sixteenBit;  // written as 16-bit integers, as the format promises
  bool usesBitrate;
};

FormatTraits TraitsOf(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::Mp3: return {"libmp3lame", "mp3", 2, false, true};
    case RecordingFormat::Ogg: return {"libvorbis", "ogg", 8, false, true};
    case RecordingFormat::Flac: return {"flac", "flac", 8, true, false};
    case RecordingFormat::Wav: break;
  }
  return {"pcm_s16le", "wav", 64, true, false};
}

AVSampleFormat ChooseSampleFormat(const AVCodec& codec, bool sixteenBit) {
  const AVSampleFormat* formats = codec.sample_fmts;
  if (formats == nullptr) return sixteenBit ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
  const AVSampleFormat wanted[] = {sixteenBit ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP,
                                   sixteenBit ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_FLT};
  for (AVSampleFormat preferred : wanted) {
    for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f) {
      if (*f == preferred) return *f;
    }
  }
  return formats[0];
}

// The input rate when the encoder takes it, else the nearest rate it takes.
int ChooseSampleRate(const AVCodec& codec, int inputRate) {
  const int* rates = codec.supported_samplerates;
  if (rates == nullptr) return inputRate;
  int best = rates[0];
  for (const int* r = rates; *r != 0; ++r) {
    if (*r == inputRate) return inputRate;
    if (std::abs(*r - inputRate) < std::abs(best - inputRate)) best = *r;
  }
  return best;
}

}  // namespace

struct AudioFileEncoder::Context {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;
  AVChannelLayout inputLayout{};
  int inputRate = 0;
  int frameSize = 0;
  std::int64_t nextPts = 0;
  fs::path path;
  bool headerWritten = false;

  ~Context() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      avio_closep(&format->pb);
      avformat_free_context(format);
    }
    av_channel_layout_uninit(&inputLayout);
  }
};

AudioFileEncoder::AudioFileEncoder(std::unique_ptr<Context> context) : context_(std::move(context)) {}

AudioFileEncoder::~AudioFileEncoder() { Close(); }

AudioFileEncoder::OpenResult AudioFileEncoder::Open(const fs::path& path, StreamFormat input,
                                                    const EncoderSettings& settings) {
  OpenResult result;
  auto fail = [&result](EncoderFailure failure, int code) {
    result.failure = failure;
    result.errorCode = code;
    return std::move(result);
  };
  if (input.sampleRate <= 0 || input.channels <= 0) return fail(EncoderFailure::Codec, kEncoderErrorUnknown);

  const FormatTraits traits = TraitsOf(settings.format);
  const char* codecName = settings.codecName != nullptr ? settings.codecName : traits.codecName;
  const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
  if (codec == nullptr) return fail(EncoderFailure::Codec, kEncoderErrorCodec);

  auto context = std::make_unique<Context>();
  context->path = path;
  context->inputRate = input.sampleRate;
  av_channel_layout_default(&context->inputLayout, input.channels);
  // FFmpeg reads a name with a colon before any slash as a protocol ("pipe:");
  // the explicit file protocol makes sure a template can only ever name a file.
  const std::string url = "file:" + fs::absolute(path).string();
  if (avformat_alloc_output_context2(&context->format, nullptr, traits.muxerName, url.c_str()) < 0) {
    return fail(EncoderFailure::Codec, kEncoderErrorUnknown);
  }

  AVCodecContext* c = context->codec = avcodec_alloc_context3(codec);
  if (c == nullptr) return fail(EncoderFailure::Codec, kEncoderErrorMemory);
  c->sample_fmt = ChooseSampleFormat(*codec, traits.sixteenBit);
  c->sample_rate = ChooseSampleRate(*codec, input.sampleRate);
  av_channel_layout_default(&c->ch_layout, std::min(input.channels, traits.maxChannels));
  c->time_base = AVRational{1, c->sample_rate};
  if (traits.usesBitrate) c->bit_rate = static_cast<std::int64_t>(settings.bitrateKbps) * 1000;
  if ((context->format->oformat->flags & AVFMT_GLOBALHEADER) != 0) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (settings.bitrateKbps <= 0 && traits.usesBitrate) return fail(EncoderFailure::Codec, kEncoderErrorUnknown);
  if (avcodec_open2(c, codec, nullptr) < 0) return fail(EncoderFailure::Codec, kEncoderErrorCodec);
  context->frameSize = c->frame_size > 0 ? c->frame_size : kPcmFrameSize;

  if (swr_alloc_set_opts2(&context->resampler, &c->ch_layout, c->sample_fmt, c->sample_rate,
                          &context->inputLayout, AV_SAMPLE_FMT_FLT, input.sampleRate, 0, nullptr) < 0 ||
      swr_init(context->resampler) < 0) {
    return fail(EncoderFailure::Codec, kEncoderErrorUnknown);
  }
  context->fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, context->frameSize * 4);
  context->frame = av_frame_alloc();
  context->packet = av_packet_alloc();
  context->stream = avformat_new_stream(context->format, nullptr);
  if (context->fifo == nullptr || context->frame == nullptr || context->packet == nullptr ||
      context->stream == nullptr) {
    return fail(EncoderFailure::Codec, kEncoderErrorMemory);
  }
  context->stream->time_base = c->time_base;
  if (avcodec_parameters_from_context(context->stream->codecpar, c) < 0) {
    return fail(EncoderFailure::Codec, kEncoderErrorMemory);
  }

  if (avio_open(&context->format->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) {
    return fail(EncoderFailure::File, kEncoderErrorCreate);
  }
  if (avformat_write_header(context->format, nullptr) < 0) {
    context.reset();
    std::error_code ignored;
    fs::remove(path, ignored);
    return fail(EncoderFailure::File, kEncoderErrorCreate);
  }
  context->headerWritten = true;
  result.encoder.reset(new AudioFileEncoder(std::move(context)));
  return result;
}

StreamFormat AudioFileEncoder::FileFormat() const {
  return StreamFormat{context_->codec->sample_rate, context_->codec->ch_layout.nb_channels};
}

// Notes a failed write; the file's own error wins over the one reported,
// which may only say that the muxer stopped.
bool AudioFileEncoder::Fail(int avError) {
  failed_ = true;
  const int fileError = context_->format->pb != nullptr ? context_->format->pb->error : 0;
  for (const int error : {fileError, avError}) {
    if (error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT)) diskFull_ = true;
  }
  return false;
}

bool AudioFileEncoder::Write(const float* interleaved, std::size_t frames) {
  if (failed_ || closed_) return false;
  framesIn_ += static_cast<std::int64_t>(frames);
  Context& c = *context_;
  while (frames > 0) {
    // Bounded chunks keep the conversion buffer small whatever the caller hands in.
    const int chunk = static_cast<int>(std::min<std::size_t>(frames, 8192));
    const int room = swr_get_out_samples(c.resampler, chunk);
    if (room < 0 || av_audio_fifo_realloc(c.fifo, av_audio_fifo_size(c.fifo) + room) < 0) return !(failed_ = true);
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, c.codec->ch_layout.nb_channels, room,
                                           c.codec->sample_fmt, 0) < 0) {
      return !(failed_ = true);
    }
    const auto* in = reinterpret_cast<const uint8_t*>(interleaved);
    const int converted = swr_convert(c.resampler, planes, room, &in, chunk);
    const bool stored = converted >= 0 &&
                        av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(planes), converted) == converted;
    av_freep(&planes[0]);
    av_freep(&planes);
    if (!stored) return !(failed_ = true);
    interleaved += static_cast<std::size_t>(chunk) * static_cast<std::size_t>(c.inputLayout.nb_channels);
    frames -= static_cast<std::size_t>(chunk);
    if (!EncodeFromFifo(false)) return Fail(context_->format->pb != nullptr ? context_->format->pb->error : 0);
  }
  return true;
}

// Sends whole frames from the FIFO (with `final`, the short last one too).
bool AudioFileEncoder::EncodeFromFifo(bool final) {
  Context& c = *context_;
  while (av_audio_fifo_size(c.fifo) >= c.frameSize || (final && av_audio_fifo_size(c.fifo) > 0)) {
    const int count = std::min(av_audio_fifo_size(c.fifo), c.frameSize);
    av_frame_unref(c.frame);
    c.frame->nb_samples = count;
    c.frame->format = c.codec->sample_fmt;
    c.frame->sample_rate = c.codec->sample_rate;
    if (av_channel_layout_copy(&c.frame->ch_layout, &c.codec->ch_layout) < 0 ||
        av_frame_get_buffer(c.frame, 0) < 0 ||
        av_audio_fifo_read(c.fifo, reinterpret_cast<void**>(c.frame->data), count) != count) {
      return false;
    }
    c.frame->pts = c.nextPts;
    c.nextPts += count;
    if (!SendFrame(false)) return false;
  }
  return true;
}

// Hands the current frame (or, with `flush`, the end of input) to the encoder
// and writes every packet it has ready.
bool AudioFileEncoder::SendFrame(bool flush) {
  Context& c = *context_;
  if (avcodec_send_frame(c.codec, flush ? nullptr : c.frame) < 0) return false;
  for (;;) {
    const int received = avcodec_receive_packet(c.codec, c.packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return false;
    av_packet_rescale_ts(c.packet, c.codec->time_base, c.stream->time_base);
    c.packet->stream_index = c.stream->index;
    if (av_interleaved_write_frame(c.format, c.packet) < 0) return false;
  }
}

void AudioFileEncoder::AppendSilence(int frames) {
  Context& c = *context_;
  uint8_t** planes = nullptr;
  if (av_samples_alloc_array_and_samples(&planes, nullptr, c.codec->ch_layout.nb_channels, frames,
                                         c.codec->sample_fmt, 0) < 0) {
    return;
  }
  av_samples_set_silence(planes, 0, frames, c.codec->ch_layout.nb_channels, c.codec->sample_fmt);
  av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(planes), frames);
  av_freep(&planes[0]);
  av_freep(&planes);
}

bool AudioFileEncoder::Close() {
  if (closed_) return !failed_;
  closed_ = true;
  Context& c = *context_;
  bool ok = !failed_;
  if (ok) {
    // What the resampler still holds (its filter delay) belongs to the recording.
    const int pending = swr_get_out_samples(c.resampler, 0);
    if (pending > 0 && av_audio_fifo_realloc(c.fifo, av_audio_fifo_size(c.fifo) + pending) >= 0) {
      uint8_t** planes = nullptr;
      if (av_samples_alloc_array_and_samples(&planes, nullptr, c.codec->ch_layout.nb_channels, pending,
                                             c.codec->sample_fmt, 0) >= 0) {
        const int converted = swr_convert(c.resampler, planes, pending, nullptr, 0);
        if (converted > 0) av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(planes), converted);
        av_freep(&planes[0]);
        av_freep(&planes);
      }
    }
    // An MP3 or Ogg file without a single audio frame is not a file players
    // open: a recording stopped before anything played gets one frame of silence.
    const bool needsAudio = c.codec->codec_id == AV_CODEC_ID_MP3 || c.codec->codec_id == AV_CODEC_ID_VORBIS;
    if (needsAudio && c.nextPts == 0 && av_audio_fifo_size(c.fifo) == 0) {
      AppendSilence(c.frameSize);
    }
    ok = EncodeFromFifo(true);
  }
  // Even after a write error the file gets its trailer: what reached the disk
  // stays playable.
  ok = SendFrame(true) && ok;
  ok = av_write_trailer(c.format) == 0 && ok;
  if (c.format->pb != nullptr && c.format->pb->error < 0) Fail(c.format->pb->error);
  ok = avio_closep(&c.format->pb) == 0 && ok;
  if (failed_ && c.codec->codec_id == AV_CODEC_ID_PCM_S16LE) RepairWavSizes();
  return ok && !failed_;
}

// A WAV file whose trailer could not be written still says "as long as the
// file" (0xFFFFFFFF) in its sizes, and may end in part of a frame: the sizes
// are set from the file and the part cut off. Overwriting eight bytes and
// shortening the file need no free space.
void AudioFileEncoder::RepairWavSizes() const {
  const int fd = ::open(context_->path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  unsigned char header[12];
  if (::fstat(fd, &info) != 0 || ::pread(fd, header, sizeof header, 0) != sizeof header ||
      std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    ::close(fd);
    return;
  }
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  const auto putLittle32 = [fd](std::uint64_t at, std::uint64_t value) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    return ::pwrite(fd, bytes, 4, static_cast<off_t>(at)) == 4;
  };
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(context_->codec->ch_layout.nb_channels) * 2;
  // The chunks after "WAVE": fmt, maybe LIST, then data.
  for (std::uint64_t at = 12; at + 8 <= fileSize;) {
    unsigned char chunk[8];
    if (::pread(fd, chunk, sizeof chunk, static_cast<off_t>(at)) != sizeof chunk) break;
    const std::uint64_t size = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (std::uint64_t{chunk[7]} << 24);
    if (std::memcmp(chunk, "data", 4) == 0) {
      const std::uint64_t data = (fileSize - at - 8) / frameBytes * frameBytes;
      if (data + at + 8 < fileSize) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(data + at + 8));
      }
      putLittle32(at + 4, std::min<std::uint64_t>(data, 0xFFFFFFFFu));
      putLittle32(4, std::min<std::uint64_t>(data + at, 0xFFFFFFFFu));
      break;
    }
    at += 8 + size + (size & 1);
  }
  ::close(fd);
}

}  // namespace harkwell::audio
