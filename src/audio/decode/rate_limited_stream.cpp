// Halving a source's rate until the tempo processors take it, through
// libswresample.
#include "audio/decode/rate_limited_stream.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace harkwell::audio {
namespace {

// Upper bound on source frames fetched per Read step; input_ holds this many frames of interleaved
// floats.
constexpr std::size_t kInputFrames = 4096;

}  // namespace

std::unique_ptr<MediaStream> RateLimitedStream::Wrap(std::unique_ptr<MediaStream> source) {
  const StreamFormat format = source->Format();
  // At or below the limit the source is handed back unwrapped, and so is one reporting no
  // channels, since no input buffer could be sized for it.
  if (format.sampleRate <= kMaxPlayedSampleRate || format.channels <= 0) return source;
  // Doubles until the rate fits: 352800 / 2 = 176400 gives divisor 2, while 705600 needs 4 (705600
  // / 4 = 176400).
  int divisor = 1;
  while (format.sampleRate / divisor > kMaxPlayedSampleRate) divisor *= 2;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<RateLimitedStream> limited(new RateLimitedStream(std::move(source), divisor));
  // On failure the wrapper, and the source it now owns, are destroyed together.
  if (!limited->StartResampler()) return nullptr;
  return limited;
}

// channels_ can read source_ here because source_ is declared, and therefore initialized, before
// channels_.
RateLimitedStream::RateLimitedStream(std::unique_ptr<MediaStream> source, int divisor)
    : source_(std::move(source)), divisor_(divisor), channels_(source_->Format().channels) {
  input_.resize(kInputFrames * static_cast<std::size_t>(channels_));
}

RateLimitedStream::~RateLimitedStream() { swr_free(&resampler_); }

// A fresh resampler: after a seek nothing of the old position may ring on.
bool RateLimitedStream::StartResampler() {
  // Seek also comes through here, so any previous resampler and the samples it still holds are
  // dropped first.
  swr_free(&resampler_);
  AVChannelLayout layout;
  // Both sides get the same default layout for the channel count: only the rate changes.
  av_channel_layout_default(&layout, channels_);
  const int inputRate = source_->Format().sampleRate;
  // The output rate uses the same integer division as Format(), e.g. 352800 / 2 = 176400.
  const bool made = swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_FLT, inputRate / divisor_, &layout,
                                        AV_SAMPLE_FMT_FLT, inputRate, 0, nullptr) >= 0 &&
                    swr_init(resampler_) >= 0;
  av_channel_layout_uninit(&layout);
  // Cleared so Read starts feeding source input again rather than flushing.
  sourceDrained_ = false;
  ended_ = false;
  return made;
}

StreamFormat RateLimitedStream::Format() const { return {source_->Format().sampleRate / divisor_, channels_}; }

std::size_t RateLimitedStream::Read(float* interleaved, std::size_t frames) {
  std::size_t written = 0;
  while (written < frames && !ended_) {
    // Packed float output is a single plane, so one byte pointer offset by the frames already
    // written is enough.
    auto* out = reinterpret_cast<std::uint8_t*>(interleaved + written * static_cast<std::size_t>(channels_));
    const std::size_t room = frames - written;
    int got = 0;
    if (sourceDrained_) {
      // The source has ended: what the filter still holds is the last of it.
      got = swr_convert(resampler_, &out, static_cast<int>(room), nullptr, 0);
      if (got <= 0) {
        ended_ = true;
        break;
      }
    } else {
      // No more input than the room asked for needs, so nothing piles up inside.
      const std::size_t wanted = std::min(kInputFrames, room * static_cast<std::size_t>(divisor_));
      const std::size_t read = source_->Read(input_.data(), wanted);
      if (read == 0) {
        if (!source_->Ended()) break;  // a network source with nothing new yet
        sourceDrained_ = true;
        // The next round flushes the resampler with null input.
        continue;
      }
      const auto* in = reinterpret_cast<const std::uint8_t*>(input_.data());
      got = swr_convert(resampler_, &out, static_cast<int>(room), &in, static_cast<int>(read));
      // A zero result is normal while the filter fills up, so only a negative one ends the stream.
      if (got < 0) {
        ended_ = true;
        break;
      }
    }
    written += static_cast<std::size_t>(got);
  }
  // Counts output frames at the reduced rate.
  positionFrames_ += static_cast<std::int64_t>(written);
  return written;
}

bool RateLimitedStream::Ended() const { return ended_; }

std::optional<std::int64_t> RateLimitedStream::LengthFrames() const {
  const std::optional<std::int64_t> length = source_->LengthFrames();
  if (!length) return std::nullopt;
  // Integer division: 1000001 source frames at divisor 2 give 500000.
  return *length / divisor_;
}

std::int64_t RateLimitedStream::PositionFrames() const { return positionFrames_; }

bool RateLimitedStream::Seek(std::int64_t frame) {
  // Positions are scaled to source frames (frame 1000 at divisor 4 is source frame 4000); the
  // resampler is then rebuilt so no samples from before the seek come out.
  if (!source_->Seek(frame * divisor_) || !StartResampler()) return false;
  positionFrames_ = frame;
  return true;
}

}  // namespace harkwell::audio
