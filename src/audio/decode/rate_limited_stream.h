// Sources above 192 kHz (DSD, which FFmpeg decodes to PCM at 352.8 kHz and
// more, and high-rate PCM) played at half, a quarter... of their rate, the
// first at or below 192 kHz: the tempo processors and effects are made for
// those rates. The stream keeps the source's own facts (tags, chapters,
// channel information); positions and lengths count frames at the new rate.
#pragma once

#include <memory>

#include "audio/decode/media_stream.h"

struct SwrContext;

namespace harkwell::audio {

// The highest rate a source is played at.
inline constexpr int kMaxPlayedSampleRate = 192000;

class RateLimitedStream final : public MediaStream {
 public:
  // `source` itself when its rate is at most kMaxPlayedSampleRate, else the
  // source wrapped; nullptr when the resampler cannot be made.
  static std::unique_ptr<MediaStream> Wrap(std::unique_ptr<MediaStream> source);
  ~RateLimitedStream() override;
  RateLimitedStream(const RateLimitedStream&) = delete;
  RateLimitedStream& operator=(const RateLimitedStream&) = delete;

  StreamFormat Format() const override;
  std::size_t Read(float* interleaved, std::size_t frames) override;
  bool Ended() const override;
  std::optional<std::int64_t> LengthFrames() const override;
  std::int64_t PositionFrames() const override;
  bool Seek(std::int64_t frame) override;

  ChannelInfo Info() const override { return source_->Info(); }
  double BitrateKbps() const override { return source_->BitrateKbps(); }
  bool IsVariableBitrate() const override { return source_->IsVariableBitrate(); }
  std::optional<TagBlock> Tags(TagType type) const override { return source_->Tags(type); }
  std::optional<std::string> TagBytes(TagType type) const override { return source_->TagBytes(type); }
  std::vector<Chapter> Chapters() const override { return source_->Chapters(); }
  bool IsLive() const override { return source_->IsLive(); }

 private:
  RateLimitedStream(std::unique_ptr<MediaStream> source, int divisor);
  bool StartResampler();

  std::unique_ptr<MediaStream> source_;
  int divisor_;
  int channels_;
  SwrContext* resampler_ = nullptr;
  std::vector<float> input_;
  std::int64_t positionFrames_ = 0;
  bool sourceDrained_ = false;  // the resampler has been given its last input
  bool ended_ = false;
};

}  // namespace harkwell::audio
