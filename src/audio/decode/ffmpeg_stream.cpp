// FFmpeg decoding: opening (with a deadline that truly bounds network waits),
// decoding to float through libswresample, and sample-accurate seeking by
// pre-roll and dropping decoded samples up to the target by their timestamps.
#include "audio/decode/ffmpeg_stream.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "audio/decode/ffmpeg_errors.h"
#include "audio/decode/flac_comments.h"
#include "audio/decode/patched_file_input.h"
#include "audio/decode/tag_file_readers.h"

namespace harkwell::audio {
namespace {

// Seeking lands before the target so that codecs whose frames depend on the
// ones before (MP3's bit reservoir, AAC and Opus overlap) are settled by the
// time the target sample is decoded. The reservoir holds up to 511 bytes,
// which small VBR frames spread over five or six frames: seven codec frames
// of lead-in, and never less than 60 ms, count as settled.
constexpr std::int64_t kMinimumSettleMs = 60;
constexpr std::int64_t kSettleCodecFrames = 7;
constexpr std::int64_t kPrerollMarginMs = 40;
// A stream that fails this many packets in a row is treated as ended.
constexpr int kMaxConsecutiveDecodeErrors = 500;
// What FFmpeg may read while it looks for a local file's stream information:
// its own probe size (5 MB) and a large packet to spare. FFmpeg's probesize
// and max_probe_packets do not bound a file of zeros named .mp3: the parser
// swallows the whole file as one unfinished frame (2 GB read, and held, before
// "Unsupported file format"). Beyond this the file is given up as unsupported.
constexpr std::int64_t kStreamInfoReadBytes = 16 << 20;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A text option of the network protocol under the input (ICY headers and
// metadata, content type); empty when the protocol has no such option.
std::string InputOption(AVFormatContext* format, const char* name) {
  if (!format->pb) return {};
  std::uint8_t* value = nullptr;
  std::string text;
  if (av_opt_get(format->pb, name, AV_OPT_SEARCH_CHILDREN, &value) >= 0 && value) {
    text = reinterpret_cast<char*>(value);
  }
  av_free(value);
  return text;
}

// FFmpeg's informational messages about odd files would go to the terminal;
// a player reports failures through its own error codes. A level somebody
// else chose is left alone.
void QuietenFfmpegOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);
  });
}

bool IsHttps(const std::string& location) {
  return location.size() >= 8 && av_strncasecmp(location.c_str(), "https://", 8) == 0;
}

}  // namespace

FfmpegStream::OpenOutcome FfmpegStream::Open(const std::string& location, const NetworkOptions* network) {
  QuietenFfmpegOnce();
  std::unique_ptr<FfmpegStream> stream(new (std::nothrow) FfmpegStream());
  if (!stream) return {nullptr, AudioError::Memory};
  if (network && !HostResolves(location)) return {nullptr, AudioError::NoInternet};
  AudioError error = stream->OpenInput(location, network);
  if (error == AudioError::Ok) error = stream->OpenDecoder();
  if (error != AudioError::Ok) return {nullptr, error};
  // Raw tag and header readers work on the plain path.
  std::string filePath = network ? std::string() : location.substr(location.rfind("file:", 0) == 0 ? 5 : 0);
  stream->ReadFileFacts(filePath);
  stream->CollectTags(filePath);
  stream->CollectChapters();
  // Decode the first block now: a file FFmpeg recognises but cannot decode a
  // single frame of is reported here instead of playing as silence. For a URL
  // this still runs under the open's deadline: the time-out bounds the open.
  stream->measuringOrigin_ = true;
  if (!stream->DecodeNextBlock() && stream->decodeErrors_ > 0) {
    return {nullptr, stream->timedOut_ ? AudioError::Timeout : AudioError::FileForm};
  }
  stream->measuringOrigin_ = false;
  stream->SettleLength();
  return {std::move(stream), AudioError::Ok};
}

FfmpegStream::~FfmpegStream() {
  swr_free(&resampler_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
}

void FfmpegStream::ArmDeadline() {
  deadlineNs_ = timeout_.count() > 0 ? NowNs() + std::chrono::nanoseconds(timeout_).count() : 0;
}

int FfmpegStream::InterruptCallback(void* opaque) {
  auto* self = static_cast<FfmpegStream*>(opaque);
  if (self->cancel_ && self->cancel_->load()) return 1;
  if (self->streamInfoReadLimit_ > 0 && self->format_ != nullptr && self->format_->pb != nullptr &&
      self->format_->pb->bytes_read > self->streamInfoReadLimit_) {
    self->streamInfoOverrun_ = true;
    return 1;
  }
  std::int64_t deadline = self->deadlineNs_.load();
  if (deadline != 0 && NowNs() > deadline) {
    self->timedOut_ = true;
    return 1;
  }
  return 0;
}

AudioError FfmpegStream::OpenInput(const std::string& location, const NetworkOptions* network) {
  isNetwork_ = network != nullptr;
  format_ = avformat_alloc_context();
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!format_ || !packet_ || !frame_) return AudioError::Memory;
  AVDictionary* options = nullptr;
  // Checked at every read of the input: the network deadline and cancel, and
  // for every input the read limit while stream information is gathered.
  format_->interrupt_callback = {&FfmpegStream::InterruptCallback, this};
  if (network) {
    timeout_ = network->timeout;
    cancel_ = network->cancel;
    auto timeoutUs = std::to_string(std::chrono::microseconds(network->timeout).count());
    av_dict_set(&options, "rw_timeout", timeoutUs.c_str(), 0);
    av_dict_set(&options, "user_agent", network->userAgent.c_str(), 0);
    av_dict_set(&options, "icy", "1", 0);
    av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls,crypto", 0);
    ArmDeadline();
  } else {
    // A local file never makes FFmpeg open other files or network locations
    // (an HLS or concat list disguised as a media file would).
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // An MP3 seeks by its frames, not by the Xing table of contents, whose
    // steps of 1 % of the file would leave the timestamps after a seek inexact.
    av_dict_set(&options, "usetoc", "0", 0);
    HideFlacComments(location.substr(location.rfind("file:", 0) == 0 ? 5 : 0));
  }
  int result = avformat_open_input(&format_, location.c_str(), nullptr, &options);
  av_dict_free(&options);
  OpenFailure failure{result, isNetwork_, isNetwork_ && IsHttps(location)};
  if (result < 0) {
    failure.timedOut = timedOut_;
    return ClassifyOpenFailure(failure);  // format_ was freed by FFmpeg
  }
  if (!isNetwork_ && format_->pb != nullptr) streamInfoReadLimit_ = format_->pb->bytes_read + kStreamInfoReadBytes;
  result = avformat_find_stream_info(format_, nullptr);
  streamInfoReadLimit_ = 0;
  if (streamInfoOverrun_) return AudioError::FileForm;
  if (result < 0 && timedOut_) return AudioError::Timeout;
  streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (streamIndex_ < 0) {
    failure.avError = streamIndex_;
    failure.noAudio = streamIndex_ == AVERROR_STREAM_NOT_FOUND;
    failure.noDecoder = streamIndex_ == AVERROR_DECODER_NOT_FOUND;
    return ClassifyOpenFailure(failure);
  }
  return AudioError::Ok;
}

// FFmpeg adds each comment to its dictionary after looking among all those
// before it: tens of thousands of comments take seconds. The program reads the
// block itself and shows FFmpeg the file with the block read as padding. When
// that cannot be set up, FFmpeg reads the file as it is.
void FfmpegStream::HideFlacComments(const std::string& path) {
  std::optional<FlacComments> comments = ReadFlacComments(path);
  if (!comments) return;
  patchedInput_ = PatchedFileInput::Open(path, comments->headerOffset, AsPaddingBlock(comments->headerByte),
                                         format_->interrupt_callback);
  if (!patchedInput_) return;
  format_->pb = patchedInput_->Context();
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  flacComments_ = std::move(comments->packed);
}

AudioError FfmpegStream::OpenDecoder() {
  AVStream* stream = format_->streams[streamIndex_];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) return AudioError::Codec;
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_) return AudioError::Memory;
  if (avcodec_parameters_to_context(codec_, stream->codecpar) < 0) return AudioError::FileForm;
  codec_->pkt_timebase = stream->time_base;
  int result = avcodec_open2(codec_, decoder, nullptr);
  if (result == AVERROR(ENOMEM)) return AudioError::Memory;
  if (result < 0) return AudioError::Codec;
  sampleRate_ = codec_->sample_rate;
  channels_ = codec_->ch_layout.nb_channels;
  if (sampleRate_ <= 0 || channels_ <= 0) return AudioError::Format;
  for (int i = 0; i < static_cast<int>(format_->nb_streams); ++i) {
    if (i != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
  }
  return AudioError::Ok;
}

void FfmpegStream::ReadFileFacts(const std::string& location) {
  AVStream* stream = format_->streams[streamIndex_];
  AVRational samples{1, sampleRate_};
  std::int64_t startSamples = 0;
  if (stream->start_time != AV_NOPTS_VALUE) startSamples = av_rescale_q(stream->start_time, stream->time_base, samples);
  originSamples_ = startSamples;  // refined by the first decoded block
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    streamEndSamples_ = startSamples + av_rescale_q(stream->duration, stream->time_base, samples);
  } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
    streamEndSamples_ = startSamples + av_rescale_q(format_->duration, AV_TIME_BASE_Q, samples);
  }
  seekable_ = !isNetwork_ || (format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL));

  std::int64_t bitrate = stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : format_->bit_rate;
  bitrateKbps_ = bitrate > 0 ? static_cast<double>(bitrate) / 1000.0 : 0.0;
  AVCodecID id = stream->codecpar->codec_id;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
  bool lossless =
      descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) && !(descriptor->props & AV_CODEC_PROP_LOSSY);
  bool isPcm = id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
  if (id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP1) {
    if (!isNetwork_) {
      MpegAudioHeader header = ReadMpegAudioHeader(location);
      variableBitrate_ = header.variableBitrate;
      exactLengthFrames_ = header.exactLengthFrames;
    }
    // A VBR MP3's header rate is its first frame's; the file average is truer.
    if (variableBitrate_ && format_->bit_rate > 0) bitrateKbps_ = static_cast<double>(format_->bit_rate) / 1000.0;
  } else {
    variableBitrate_ = !isPcm && id != AV_CODEC_ID_WMAV1 && id != AV_CODEC_ID_WMAV2 && id != AV_CODEC_ID_AC3 &&
                       (lossless || stream->codecpar->bit_rate <= 0 || id == AV_CODEC_ID_VORBIS ||
                        id == AV_CODEC_ID_OPUS || id == AV_CODEC_ID_AAC);
    if (variableBitrate_ && format_->bit_rate > 0) bitrateKbps_ = static_cast<double>(format_->bit_rate) / 1000.0;
  }
}

// Position 0 is the first sample the decoder hands out (after an MP3's encoder
// delay or an Opus pre-skip), so the length counts from there.
void FfmpegStream::SettleLength() {
  AVCodecParameters* parameters = format_->streams[streamIndex_]->codecpar;
  if (exactLengthFrames_) {
    lengthFrames_ = exactLengthFrames_;
  } else if (streamEndSamples_) {
    lengthFrames_ = std::max<std::int64_t>(0, *streamEndSamples_ - originSamples_);
    // Ogg's last granule position counts the Opus pre-skip the decoder drops.
    if (parameters->codec_id == AV_CODEC_ID_OPUS && std::string_view(format_->iformat->name) == "ogg") {
      *lengthFrames_ = std::max<std::int64_t>(0, *lengthFrames_ - parameters->initial_padding);
    }
  }
  // A PCM header that claims more than the file holds: the file's size says
  // how many whole frames are really there.
  int blockAlign = parameters->block_align;
  std::int64_t fileBytes = format_->pb ? avio_size(format_->pb) : -1;
  bool isPcm = parameters->codec_id >= AV_CODEC_ID_PCM_S16LE && parameters->codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
  if (!isNetwork_ && isPcm && lengthFrames_ && blockAlign > 0 && firstPacketBytePosition_ >= 0 &&
      fileBytes > firstPacketBytePosition_) {
    lengthFrames_ = std::min(*lengthFrames_, (fileBytes - firstPacketBytePosition_) / blockAlign);
  }
  // MP4's edit list gives the exact length, but FFmpeg only trims the start:
  // the encoder's padding at the end is cut here.
  trimToLength_ = lengthFrames_ && std::string_view(format_->iformat->name).find("mp4") != std::string_view::npos;
  if (isNetwork_ && format_->pb && avio_size(format_->pb) <= 0) lengthFrames_.reset();  // live
}

StreamFormat FfmpegStream::Format() const { return {sampleRate_, channels_}; }

bool FfmpegStream::Ended() const {
  if (trimToLength_ && positionFrames_ >= *lengthFrames_) return true;
  return ended_ && pendingFrames_ == 0;
}

std::optional<std::int64_t> FfmpegStream::LengthFrames() const { return lengthFrames_; }

std::int64_t FfmpegStream::PositionFrames() const { return positionFrames_; }

std::size_t FfmpegStream::Read(float* interleaved, std::size_t frames) {
  if (trimToLength_ && !isNetwork_) {
    frames = std::min(frames, static_cast<std::size_t>(std::max<std::int64_t>(0, *lengthFrames_ - positionFrames_)));
    if (frames == 0) ended_ = true;
  }
  std::size_t written = 0;
  auto channels = static_cast<std::size_t>(channels_);
  while (written < frames) {
    if (pendingFrames_ == 0) {
      ArmDeadline();
      if (!DecodeNextBlock()) break;
      continue;
    }
    std::size_t count = std::min(frames - written, pendingFrames_);
    std::memcpy(interleaved + written * channels, pending_.data() + pendingOffsetFrames_ * channels,
                count * channels * sizeof(float));
    written += count;
    pendingOffsetFrames_ += count;
    pendingFrames_ -= count;
  }
  positionFrames_ += static_cast<std::int64_t>(written);
  // A header that promised more than the file holds: the end found is the length.
  if (ended_ && pendingFrames_ == 0 && !isNetwork_ &&
      (!lengthFrames_ || *lengthFrames_ > positionFrames_ || !trimToLength_)) {
    lengthFrames_ = positionFrames_;
  }
  return written;
}

bool FfmpegStream::DecodeNextBlock() {
  while (!ended_) {
    if (ReceiveFrame()) {
      if (ConvertFrame() && pendingFrames_ > 0) return true;
      continue;
    }
    if (ended_) break;
    if (!FeedPacket()) continue;
  }
  return false;
}

bool FfmpegStream::ReceiveFrame() {
  int result = avcodec_receive_frame(codec_, frame_);
  if (result == 0) {
    decodeErrors_ = 0;
    return true;
  }
  if (result == AVERROR_EOF) ended_ = true;
  return false;
}

bool FfmpegStream::FeedPacket() {
  if (draining_) {
    ended_ = true;  // the decoder had nothing more after the flush packet
    return false;
  }
  int result = av_read_frame(format_, packet_);
  if (result < 0) {
    // End of file, a read error or a time-out: decode what has arrived.
    // Only a clean end counts as the whole input read; FFmpeg also reports a
    // broken or timed-out connection as the end of the data.
    inputExhausted_ = result == AVERROR_EOF && !timedOut_ && (!format_->pb || format_->pb->error == 0);
    draining_ = true;
    avcodec_send_packet(codec_, nullptr);
    return true;
  }
  if (packet_->stream_index == streamIndex_) {
    if (measuringOrigin_ && firstPacketBytePosition_ < 0) firstPacketBytePosition_ = packet_->pos;
    result = avcodec_send_packet(codec_, packet_);
    if (result < 0 && result != AVERROR(EAGAIN) && ++decodeErrors_ >= kMaxConsecutiveDecodeErrors) {
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
    }
  }
  av_packet_unref(packet_);
  return true;
}

bool FfmpegStream::ConvertFrame() {
  int inputFrames = frame_->nb_samples;
  if (inputFrames <= 0 || frame_->ch_layout.nb_channels != channels_ || frame_->sample_rate != sampleRate_) {
    av_frame_unref(frame_);  // a block whose shape changed mid-stream cannot join this one
    return false;
  }
  if (!resampler_ || resamplerInputFormat_ != frame_->format) {
    swr_free(&resampler_);
    if (swr_alloc_set_opts2(&resampler_, &frame_->ch_layout, AV_SAMPLE_FMT_FLT, sampleRate_, &frame_->ch_layout,
                            static_cast<AVSampleFormat>(frame_->format), sampleRate_, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
      swr_free(&resampler_);
      av_frame_unref(frame_);
      ended_ = true;
      return false;
    }
    resamplerInputFormat_ = frame_->format;
  }
  auto channels = static_cast<std::size_t>(channels_);
  pending_.resize(static_cast<std::size_t>(inputFrames) * channels);
  auto* output = reinterpret_cast<std::uint8_t*>(pending_.data());
  int converted = swr_convert(resampler_, &output, inputFrames, const_cast<const std::uint8_t**>(frame_->extended_data),
                              inputFrames);
  std::int64_t pts = frame_->best_effort_timestamp;
  av_frame_unref(frame_);
  AVStream* stream = format_->streams[streamIndex_];
  if (measuringOrigin_ && pts != AV_NOPTS_VALUE)
    originSamples_ = av_rescale_q(pts, stream->time_base, {1, sampleRate_});
  pendingOffsetFrames_ = 0;
  pendingFrames_ = converted > 0 ? static_cast<std::size_t>(converted) : 0;
  if (dropUntilFrame_ >= 0) {
    if (pts == AV_NOPTS_VALUE) {
      dropUntilFrame_ = -1;  // nothing to place this block by: take it as the target
      return true;
    }
    std::int64_t first = av_rescale_q(pts, stream->time_base, {1, sampleRate_}) - originSamples_;
    std::int64_t drop = std::clamp<std::int64_t>(dropUntilFrame_ - first, 0, static_cast<std::int64_t>(pendingFrames_));
    pendingOffsetFrames_ = static_cast<std::size_t>(drop);
    pendingFrames_ -= static_cast<std::size_t>(drop);
    if (pendingFrames_ > 0) dropUntilFrame_ = -1;
  }
  return true;
}

bool FfmpegStream::Seek(std::int64_t frame) {
  if (frame < 0 || !seekable_ || (lengthFrames_ && frame > *lengthFrames_)) return false;
  if (lengthFrames_ && frame == *lengthFrames_) {
    // The end itself: nothing to decode, and some demuxers cannot seek there.
    pendingFrames_ = 0;
    ended_ = true;
    positionFrames_ = frame;
    return true;
  }
  ArmDeadline();
  // A seek table (an MP3's Xing TOC) may land closer to the target than asked,
  // leaving the decoder no time to settle: go back further until the first
  // packet starts early enough.
  bool landed = false;
  std::int64_t settle = std::max<std::int64_t>(kMinimumSettleMs * sampleRate_ / 1000,
                                               kSettleCodecFrames * std::max(codec_->frame_size, 0));
  std::int64_t preroll = settle + kPrerollMarginMs * sampleRate_ / 1000;
  for (std::int64_t extraMs : {0, 500, 2000, 10000}) {
    preroll += extraMs * sampleRate_ / 1000;
    // May be before 0: a container whose first packet primes the decoder
    // (MP4's AAC) has it before the first sample heard.
    std::int64_t landing = frame - preroll;
    if (!SeekInput(landing)) return false;
    std::optional<std::int64_t> first = FirstPacketFrame();
    if (!first || *first <= std::max<std::int64_t>(0, frame - settle) || landing <= 0) {
      landed = true;
      break;
    }
  }
  if (!landed) return false;
  pendingFrames_ = 0;
  pendingOffsetFrames_ = 0;
  dropUntilFrame_ = frame;
  positionFrames_ = frame;
  return true;
}

bool FfmpegStream::SeekInput(std::int64_t landingFrame) {
  AVStream* stream = format_->streams[streamIndex_];
  std::int64_t timestamp = av_rescale_q(landingFrame + originSamples_, {1, sampleRate_}, stream->time_base);
  if (av_seek_frame(format_, streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(format_, streamIndex_, timestamp, 0) < 0) {
    return false;
  }
  avcodec_flush_buffers(codec_);
  draining_ = false;
  ended_ = false;
  decodeErrors_ = 0;
  return true;
}

// Reads up to the first packet of the audio stream, hands it to the decoder
// and returns where it starts in frames (null when it carries no timestamp or
// the input ended).
std::optional<std::int64_t> FfmpegStream::FirstPacketFrame() {
  while (av_read_frame(format_, packet_) >= 0) {
    if (packet_->stream_index != streamIndex_) {
      av_packet_unref(packet_);
      continue;
    }
    std::int64_t pts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
    avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    if (pts == AV_NOPTS_VALUE) return std::nullopt;
    return av_rescale_q(pts, format_->streams[streamIndex_]->time_base, {1, sampleRate_}) - originSamples_;
  }
  return std::nullopt;
}

ChannelInfo FfmpegStream::Info() const {
  ChannelInfo info;
  info.sampleRate = sampleRate_;
  info.channels = channels_;
  auto sampleFormat = codec_->sample_fmt;
  const char* formatName = av_get_sample_fmt_name(sampleFormat);
  info.sampleFormat = formatName ? formatName : "";
  AVSampleFormat packed = av_get_packed_sample_fmt(sampleFormat);
  info.floatSamples = packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
  int rawBits = codec_->bits_per_raw_sample;
  info.bitsPerSample = rawBits > 0 ? rawBits : av_get_bytes_per_sample(sampleFormat) * 8;
  info.codecName = codec_->codec ? codec_->codec->name : avcodec_get_name(codec_->codec_id);
  info.containerName = format_->iformat ? format_->iformat->name : "";
  return info;
}

double FfmpegStream::BitrateKbps() const { return bitrateKbps_; }

bool FfmpegStream::IsVariableBitrate() const { return variableBitrate_; }

std::string FfmpegStream::IcyHeaders() const { return InputOption(format_, "icy_metadata_headers"); }

std::string FfmpegStream::IcyMetadataPacket() const { return InputOption(format_, "icy_metadata_packet"); }

std::string FfmpegStream::ContentType() const { return InputOption(format_, "mime_type"); }

}  // namespace harkwell::audio
