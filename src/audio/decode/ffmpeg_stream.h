// A decoding stream over FFmpeg: a local file or an http/https location,
// decoded to 32-bit float interleaved frames at the source's own rate and
// channel count, with sample-accurate seeking, tags and chapters.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_error.h"
#include "audio/decode/media_stream.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace harkwell::audio {

class PatchedFileInput;

class FfmpegStream final : public MediaStream {
 public:
  struct NetworkOptions {
    std::chrono::milliseconds timeout{30000};  // bounds the open and every read
    std::string userAgent;
    const std::atomic<bool>* cancel = nullptr;  // set to abandon any wait at once
  };

  struct OpenOutcome {
    std::unique_ptr<FfmpegStream> stream;
    AudioError error = AudioError::Ok;
  };

  // `network` is given for http/https locations, null for local files.
  static OpenOutcome Open(const std::string& location, const NetworkOptions* network);
  ~FfmpegStream() override;
  FfmpegStream(const FfmpegStream&) = delete;
  FfmpegStream& operator=(const FfmpegStream&) = delete;

  StreamFormat Format() const override;
  std::size_t Read(float* interleaved, std::size_t frames) override;
  bool Ended() const override;
  std::optional<std::int64_t> LengthFrames() const override;
  std::int64_t PositionFrames() const override;
  bool Seek(std::int64_t frame) override;

  ChannelInfo Info() const override;
  double BitrateKbps() const override;
  bool IsVariableBitrate() const override;
  std::optional<TagBlock> Tags(TagType type) const override;
  std::optional<std::string> TagBytes(TagType type) const override;
  std::vector<Chapter> Chapters() const override;

  // Network side, for the stream that wraps a URL: the ICY response headers as
  // "name: value" lines and the latest "StreamTitle='...';" packet, empty when
  // the server sends none; the response's content type.
  std::string IcyHeaders() const;
  std::string IcyMetadataPacket() const;
  std::string ContentType() const;
  // The whole input has been read (the last byte arrived).
  bool InputExhausted() const { return inputExhausted_; }

 private:
  FfmpegStream() = default;
  AudioError OpenInput(const std::string& location, const NetworkOptions* network);
  void HideFlacComments(const std::string& path);
  AudioError OpenDecoder();
  void ReadFileFacts(const std::string& location);
  void SettleLength();
  void CollectTags(const std::string& location);
  void CollectChapters();
  bool DecodeNextBlock();
  bool SeekInput(std::int64_t landingFrame);
  std::optional<std::int64_t> FirstPacketFrame();
  bool ReceiveFrame();
  bool FeedPacket();
  bool ConvertFrame();
  void ArmDeadline();
  static int InterruptCallback(void* opaque);

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerInputFormat_ = -1;
  int streamIndex_ = -1;

  int sampleRate_ = 0;
  int channels_ = 0;
  std::int64_t originSamples_ = 0;  // the stream's start time: position 0
  std::optional<std::int64_t> lengthFrames_;
  std::optional<std::int64_t> streamEndSamples_;   // where the container says the audio ends
  std::optional<std::int64_t> exactLengthFrames_;  // from an MP3's gapless header
  bool measuringOrigin_ = false;
  std::int64_t firstPacketBytePosition_ = -1;
  bool trimToLength_ = false;  // the container's length is exact: stop there
  std::int64_t positionFrames_ = 0;

  std::vector<float> pending_;  // decoded frames not yet read
  std::size_t pendingOffsetFrames_ = 0;
  std::size_t pendingFrames_ = 0;
  std::int64_t dropUntilFrame_ = -1;  // after a seek: discard decoded frames before it
  bool draining_ = false;
  bool ended_ = false;
  std::atomic<bool> inputExhausted_ = false;
  int decodeErrors_ = 0;

  bool isNetwork_ = false;
  bool seekable_ = true;
  bool variableBitrate_ = false;
  double bitrateKbps_ = 0.0;
  std::map<TagType, TagBlock> tags_;
  // A FLAC file's comments, read by the program itself (FFmpeg is shown the
  // file without them through patchedInput_).
  std::optional<std::string> flacComments_;  // packed, as a list block holds them
  std::unique_ptr<PatchedFileInput> patchedInput_;
  std::vector<Chapter> chapters_;

  std::chrono::milliseconds timeout_{0};
  const std::atomic<bool>* cancel_ = nullptr;
  std::atomic<std::int64_t> deadlineNs_ = 0;
  std::atomic<bool> timedOut_ = false;
  // While stream information is gathered: the input's read count past which
  // the open gives up (0: no limit), and whether it did.
  std::int64_t streamInfoReadLimit_ = 0;
  bool streamInfoOverrun_ = false;
};

}  // namespace harkwell::audio
