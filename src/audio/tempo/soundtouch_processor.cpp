// SoundTouchProcessor: pulls the source in blocks, feeds libSoundTouch and
// hands out what it has ready; at the end the pipeline is drained to exactly
// the duration the input promised.

#include "audio/tempo/soundtouch_processor.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace harkwell::audio {
namespace {

// Drives libSoundTouch as a pull-based tempo, rate and pitch processor. Produce first hands out
// any output held from before a restart, then fills the rest from the library, reading the source
// in 1024-frame blocks, and crossfades the held tail into the fresh output. Each block read adds
// its frame count times the library's input/output ratio to the expected output, so at the
// source's end silence is pushed through and output is cut at exactly that duration. When the
// effective rate crosses 1 with preventClick set, the library is cleared and restarted at the
// source frame matching what it already produced. StartSegment resets this bookkeeping on open,
// restart and crossover.
constexpr std::size_t kReadFrames = 1024;
constexpr int kMaximumChannels = 16;  // the library's own limit
constexpr int kDefaultOverlapMs = 8;
// Caps DrainTail at 64 blocks of 1024 silent frames, 65536 frames, so the drain loop always ends.
constexpr int kMaximumSilenceBlocks = 64;
// At 44100 Hz this gives a 441-frame crossfade.
constexpr double kCrossfadeSeconds = 0.01;

}  // namespace

SoundTouchProcessor::SoundTouchProcessor(const SoundTouchSettings& settings)
    : settings_(settings) {}

SoundTouchProcessor::~SoundTouchProcessor() { CloseFromDestructor(); }

bool SoundTouchProcessor::OpenAlgorithm(DecodingStream& source, StreamFormat format) {
  if (format.channels > kMaximumChannels) return false;
  try {
    soundTouch_ = std::make_unique<soundtouch::SoundTouch>();
    soundTouch_->setSampleRate(static_cast<unsigned>(format.sampleRate));
    soundTouch_->setChannels(static_cast<unsigned>(format.channels));
    ApplySettings();
  } catch (const std::exception&) {
    return false;
  }
  channels_ = format.channels;
  // Both buffers hold one read block; the silence buffer stays all zeros for DrainTail.
  inputBuffer_.assign(kReadFrames * static_cast<std::size_t>(channels_), 0.0f);
  silence_.assign(kReadFrames * static_cast<std::size_t>(channels_), 0.0f);
  source_ = &source;
  // Two seconds of output at the stream's rate; this is the most RestartAtRateCrossover can keep
  // across a restart.
  held_.assign(static_cast<std::size_t>(format.sampleRate) * channels_ * 2, 0.0f);
  crossfadeFrames_ = static_cast<std::size_t>(format.sampleRate * kCrossfadeSeconds);
  heldFrames_ = 0;
  heldOffset_ = 0;
  // crossfadeDone_ equal to crossfadeFrames_ means that no crossfade is pending.
  crossfadeDone_ = crossfadeFrames_;
  appliedEffectiveRate_ = 1.0;
  StartSegment(source.PositionFrames());
  return true;
}

void SoundTouchProcessor::StartSegment(std::int64_t sourceFrame) {
  segmentStartFrame_ = sourceFrame;
  segmentInputFrames_ = 0.0;
  expectedOutputFrames_ = 0.0;
  receivedOutputFrames_ = 0.0;
  libraryHoldsAudio_ = false;
  sourceEnded_ = false;
  ended_ = false;
}

void SoundTouchProcessor::ApplySettings() {
  using soundtouch::SoundTouch;
  soundTouch_->setSetting(SETTING_USE_AA_FILTER, settings_.antiAliasFilter ? 1 : 0);
  // Lengths outside 8 to 128 are ignored, leaving the library's own length.
  if (settings_.aaFilterLength >= 8 && settings_.aaFilterLength <= 128) {
    soundTouch_->setSetting(SETTING_AA_FILTER_LENGTH, settings_.aaFilterLength);
  }
  soundTouch_->setSetting(SETTING_USE_QUICKSEEK, settings_.quickAlgorithm ? 1 : 0);
  // The library itself takes 0 as "choose by tempo" for these two.
  soundTouch_->setSetting(SETTING_SEQUENCE_MS, std::max(0, settings_.sequenceMs));
  soundTouch_->setSetting(SETTING_SEEKWINDOW_MS, std::max(0, settings_.seekWindowMs));
  // Zero or negative overlap falls back to 8 ms.
  const int overlapMs = settings_.overlapMs > 0 ? settings_.overlapMs : kDefaultOverlapMs;
  soundTouch_->setSetting(SETTING_OVERLAP_MS, overlapMs);
}

void SoundTouchProcessor::CloseAlgorithm() {
  soundTouch_.reset();
  source_ = nullptr;
  std::vector<float>().swap(held_);
  heldFrames_ = 0;
  std::vector<float>().swap(inputBuffer_);
  std::vector<float>().swap(silence_);
  channels_ = 0;
}

double SoundTouchProcessor::TempoFactor() const {
  // tempoPercent_ 50 gives 1.5 and -100 gives 0, which the clamp raises to 0.05.
  return std::clamp((static_cast<double>(tempoPercent_) + 100.0) / 100.0, kMinimumFactor,
                    kMaximumFactor);
}

double SoundTouchProcessor::RateFactor() const {
  return std::clamp(static_cast<double>(rateFactor_), kMinimumFactor, kMaximumFactor);
}

double SoundTouchProcessor::SpeedLocked() const { return TempoFactor() * RateFactor(); }

double SoundTouchProcessor::EffectiveRate() const {
  const float pitch = std::clamp(pitchSemitones_, -kPitchLimitSemitones, kPitchLimitSemitones);
  // Rate 1 with +12 semitones gives 2.0; this product decides which side of 1 the library works
  // on.
  return RateFactor() * std::pow(2.0, static_cast<double>(pitch) / 12.0);
}

void SoundTouchProcessor::ApplyParameters() {
  if (!soundTouch_) return;
  const double effectiveRate = EffectiveRate();
  // Compared with the previous value before it is overwritten, so only a change across 1 restarts
  // the library; moving from 0.9 to 1.1 does, moving from 1.1 to 1.3 does not.
  const bool crossesOne = (appliedEffectiveRate_ <= 1.0) != (effectiveRate <= 1.0);
  appliedEffectiveRate_ = effectiveRate;
  if (crossesOne && settings_.preventClick && libraryHoldsAudio_ && !sourceEnded_ &&
      source_ != nullptr) {
    RestartAtRateCrossover(*source_);
  }
  // Set after any restart, so the new segment runs with the new values.
  soundTouch_->setTempo(TempoFactor());
  soundTouch_->setRate(RateFactor());
  soundTouch_->setPitchSemiTones(
      std::clamp(pitchSemitones_, -kPitchLimitSemitones, kPitchLimitSemitones));
}

void SoundTouchProcessor::RestartAlgorithm(DecodingStream& source) {
  if (soundTouch_) soundTouch_->clear();
  heldFrames_ = 0;
  heldOffset_ = 0;
  crossfadeDone_ = crossfadeFrames_;
  StartSegment(source.PositionFrames());
}

void SoundTouchProcessor::RestartAtRateCrossover(DecodingStream& source) {
  // Keep the clean output (still made with the old settings) that is ready.
  const auto channels = static_cast<std::size_t>(channels_);
  const std::size_t capacity = held_.size() / channels;
  // The unread part of held_ is moved to the front, then the library's ready output is appended
  // after it.
  std::size_t kept = heldFrames_ - heldOffset_;
  if (heldOffset_ > 0 && kept > 0) {
    std::copy(held_.begin() + static_cast<std::ptrdiff_t>(heldOffset_ * channels),
              held_.begin() + static_cast<std::ptrdiff_t>(heldFrames_ * channels), held_.begin());
  }
  kept += soundTouch_->receiveSamples(held_.data() + kept * channels,
                                      static_cast<unsigned>(capacity - kept));
  // Only frames newly taken from the library count as received; the old held frames were counted
  // already.
  receivedOutputFrames_ += static_cast<double>(kept - (heldFrames_ - heldOffset_));
  heldFrames_ = kept;
  heldOffset_ = 0;
  // The source frame where that output ends, from this segment's ratio.
  const double sourcePerOutput =
      expectedOutputFrames_ > 0.0 ? segmentInputFrames_ / expectedOutputFrames_ : 1.0;
  const auto resumeFrame = segmentStartFrame_ + static_cast<std::int64_t>(std::llround(
                                                    receivedOutputFrames_ * sourcePerOutput));
  soundTouch_->clear();
  // If the seek fails, the library was already cleared, so playback continues from wherever the
  // source now stands, without held output.
  if (!source.Seek(resumeFrame)) {
    heldFrames_ = 0;  // cannot go back: drop the old output, start afresh
    StartSegment(source.PositionFrames());
    return;
  }
  StartSegment(resumeFrame);
  // A crossfade starts only when there is held output and a nonzero crossfade length.
  crossfadeDone_ = std::min(crossfadeFrames_, heldFrames_) == 0 ? crossfadeFrames_ : 0;
}

std::size_t SoundTouchProcessor::Produce(DecodingStream& source, float* interleaved,
                                         std::size_t frames) {
  if (!soundTouch_) return 0;
  const auto channels = static_cast<std::size_t>(channels_);
  const std::size_t held = DeliverHeld(interleaved, frames);
  // Fresh output lands right after the held body, where MixCrossfade blends the held tail over its
  // first frames.
  const std::size_t fresh = ProduceFromLibrary(source, interleaved + held * channels, frames - held);
  MixCrossfade(interleaved + held * channels, fresh);
  return held + fresh;
}

std::size_t SoundTouchProcessor::DeliverHeld(float* interleaved, std::size_t frames) {
  // All but the crossfade tail, which is mixed into the new output instead.
  const std::size_t tail = std::min(crossfadeFrames_, heldFrames_);
  // With 1000 held frames and a 441-frame tail, frames 0 to 558 are copied here and the last 441
  // are mixed.
  const std::size_t bodyEnd = heldFrames_ - tail;
  if (heldOffset_ >= bodyEnd) return 0;
  const auto channels = static_cast<std::size_t>(channels_);
  const std::size_t count = std::min(frames, bodyEnd - heldOffset_);
  std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(heldOffset_ * channels),
              count * channels, interleaved);
  heldOffset_ += count;
  return count;
}

void SoundTouchProcessor::MixCrossfade(float* interleaved, std::size_t frames) {
  const auto channels = static_cast<std::size_t>(channels_);
  const std::size_t tail = std::min(crossfadeFrames_, heldFrames_);
  std::size_t frame = 0;
  for (; frame < frames && crossfadeDone_ < tail; ++frame, ++crossfadeDone_, ++heldOffset_) {
    // Gain of the new output rises linearly; with a 441-frame tail it goes from 1/442 to 441/442.
    // If fewer fresh frames arrive than the tail, the fade continues on the next call.
    const float gain = static_cast<float>(crossfadeDone_ + 1) / static_cast<float>(tail + 1);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      float& sample = interleaved[frame * channels + channel];
      sample = sample * gain + held_[heldOffset_ * channels + channel] * (1.0f - gain);
    }
  }
  // Once the tail is used up, the held state is reset so DeliverHeld and MixCrossfade do nothing
  // further.
  if (tail > 0 && crossfadeDone_ >= tail) {
    heldFrames_ = 0;
    heldOffset_ = 0;
    crossfadeDone_ = crossfadeFrames_;
  }
}

std::size_t SoundTouchProcessor::ProduceFromLibrary(DecodingStream& source, float* interleaved,
                                                    std::size_t frames) {
  if (ended_ || frames == 0) return 0;
  const auto channels = static_cast<std::size_t>(channels_);
  std::size_t delivered = 0;
  while (delivered < frames) {
    std::size_t wanted = frames - delivered;
    if (sourceEnded_) {
      const double owed = std::max(0.0, expectedOutputFrames_ - receivedOutputFrames_);
      // After the source's end, requests are capped at the rounded owed frames, which cuts off the
      // silence padding from DrainTail.
      wanted = std::min(wanted, static_cast<std::size_t>(std::llround(owed)));
    }
    const auto got = static_cast<std::size_t>(soundTouch_->receiveSamples(
        interleaved + delivered * channels, static_cast<unsigned>(wanted)));
    delivered += got;
    receivedOutputFrames_ += static_cast<double>(got);
    if (delivered == frames) break;
    // A short read after the source's end means the owed output is complete.
    if (sourceEnded_) {
      ended_ = true;
      break;
    }
    const std::size_t read = source.Read(inputBuffer_.data(), kReadFrames);
    if (read > 0) {
      soundTouch_->putSamples(inputBuffer_.data(), static_cast<unsigned>(read));
      segmentInputFrames_ += static_cast<double>(read);
      libraryHoldsAudio_ = true;
      // Accumulated per block, so a change of tempo between blocks is reflected in the promised
      // duration.
      expectedOutputFrames_ +=
          static_cast<double>(read) * soundTouch_->getInputOutputSampleRatio();
    } else if (source.Ended()) {
      sourceEnded_ = true;
      DrainTail();
    } else {
      // Returns a partial count; the next call tries the source again.
      break;  // a network source with nothing new yet
    }
  }
  return delivered;
}

void SoundTouchProcessor::DrainTail() {
  const double owed = expectedOutputFrames_ - receivedOutputFrames_;
  for (int block = 0; block < kMaximumSilenceBlocks; ++block) {
    // Stops once the library holds enough ready frames to cover what is still owed.
    if (static_cast<double>(soundTouch_->numSamples()) >= owed) break;
    soundTouch_->putSamples(silence_.data(), static_cast<unsigned>(kReadFrames));
  }
}

}  // namespace harkwell::audio
