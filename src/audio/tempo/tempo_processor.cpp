// The shared half of every tempo processor: locking, the source, parameter
// storage, position tracking in the source's time and the after-seek fade.

#include "audio/tempo/tempo_processor.h"

#include <algorithm>
#include <cmath>

namespace harkwell::audio {
namespace {

// The fade length is truncated to whole frames. At 44100 Hz, 0.005 s gives 220.5, which becomes
// 220 frames.
constexpr double kFadeInSeconds = 0.005;

}  // namespace

// Checks the processor's state and the source's format before any hook runs. The source moves into
// source_ only after OpenAlgorithm succeeds, so the caller's pointer is still usable after a false
// return.
bool TempoProcessor::Open(std::unique_ptr<DecodingStream>& source) {
  std::lock_guard lock(mutex_);
  if (open_ || !source) return false;
  const StreamFormat format = source->Format();
  if (format.sampleRate <= 0 || format.channels <= 0) return false;
  // Taken first: an algorithm may read ahead while it opens.
  const std::int64_t startFrame = source->PositionFrames();
  if (!OpenAlgorithm(*source, format)) {
    // Releases whatever OpenAlgorithm had allocated before it failed, so a later Open starts
    // clean.
    CloseAlgorithm();
    return false;
  }
  format_ = format;
  source_ = std::move(source);
  open_ = true;
  // Position tracking starts at the source's current frame, not 0, so a source that was already
  // advanced reports its true time.
  outputPositionFrames_ = static_cast<double>(startFrame);
  fadeLengthFrames_ = static_cast<std::size_t>(kFadeInSeconds * format.sampleRate);
  fadeFramesLeft_ = 0;
  // Hands the algorithm the tempo, pitch and rate stored by the setters, including values set
  // before Open.
  ApplyParameters();
  return true;
}

// Hooks run only while open. A second Close only resets fields again, and the stored tempo, pitch
// and rate survive for the next Open.
void TempoProcessor::Close() {
  std::lock_guard lock(mutex_);
  if (open_) CloseAlgorithm();
  open_ = false;
  source_.reset();
  format_ = StreamFormat{};
  outputPositionFrames_ = 0.0;
  fadeFramesLeft_ = 0;
}

// The value is checked before locking, so a non-finite value never waits on the audio thread. When
// closed, the value is only stored.
void TempoProcessor::SetTempo(float percent) {
  if (!std::isfinite(percent)) return;
  std::lock_guard lock(mutex_);
  tempoPercent_ = percent;
  if (open_) ApplyParameters();
}

void TempoProcessor::SetPitch(float semitones) {
  if (!std::isfinite(semitones)) return;
  std::lock_guard lock(mutex_);
  pitchSemitones_ = semitones;
  if (open_) ApplyParameters();
}

// Zero and negative factors are also ignored, so a stored rate is always positive and finite.
void TempoProcessor::SetRate(float factor) {
  if (!std::isfinite(factor) || factor <= 0.0f) return;
  std::lock_guard lock(mutex_);
  rateFactor_ = factor;
  if (open_) ApplyParameters();
}

float TempoProcessor::GetTempo() const {
  std::lock_guard lock(mutex_);
  return tempoPercent_;
}

float TempoProcessor::GetPitch() const {
  std::lock_guard lock(mutex_);
  return pitchSemitones_;
}

float TempoProcessor::GetRate() const {
  std::lock_guard lock(mutex_);
  return rateFactor_;
}

bool TempoProcessor::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

double TempoProcessor::PlaybackSpeed() const {
  std::lock_guard lock(mutex_);
  return SpeedLocked();
}

double TempoProcessor::GetLength() const {
  std::lock_guard lock(mutex_);
  if (!open_) return 0.0;
  const auto lengthFrames = source_->LengthFrames();
  if (!lengthFrames || *lengthFrames < 0) return 0.0;
  return static_cast<double>(*lengthFrames) / format_.sampleRate;
}

double TempoProcessor::GetPosition() const {
  std::lock_guard lock(mutex_);
  if (!open_) return 0.0;
  // The source reads ahead of what is heard by whatever the algorithm keeps
  // buffered; the delivered-output estimate follows what was handed out.
  const auto sourceFrames = static_cast<double>(source_->PositionFrames());
  // The delivered-output estimate can run past the source's read position or fall below 0.
  // Clamping keeps the reported time between 0 and what the source has actually read.
  const double frames = std::clamp(outputPositionFrames_, 0.0, std::max(0.0, sourceFrames));
  return frames / format_.sampleRate;
}

bool TempoProcessor::Seek(double seconds) {
  if (!std::isfinite(seconds)) return false;
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  // Converts to frames, rounding to the nearest. For example, 2.5 s at 48000 Hz gives 120000. A
  // negative time becomes 0, and a target past a known length becomes the length.
  std::int64_t target = std::llround(std::max(0.0, seconds) * format_.sampleRate);
  if (const auto lengthFrames = source_->LengthFrames()) {
    target = std::min(target, std::max<std::int64_t>(0, *lengthFrames));
  }
  if (!source_->Seek(target)) return false;
  // Set only after the source accepts the seek, so a refused seek leaves the position and the
  // algorithm untouched.
  outputPositionFrames_ = static_cast<double>(target);
  // The restart comes first, dropping buffers filled from the old position. Parameters are then
  // reapplied to the fresh state, and the fade is armed for the next Read.
  RestartAlgorithm(*source_);
  ApplyParameters();
  fadeFramesLeft_ = FadesInAfterSeek() ? fadeLengthFrames_ : 0;
  return true;
}

DecodingStream* TempoProcessor::SourceChannel() const {
  std::lock_guard lock(mutex_);
  return source_.get();
}

StreamFormat TempoProcessor::Format() const {
  std::lock_guard lock(mutex_);
  return format_;
}

std::size_t TempoProcessor::Read(float* interleaved, std::size_t frames) {
  std::lock_guard lock(mutex_);
  if (!open_ || interleaved == nullptr || frames == 0) return 0;
  const std::size_t produced = Produce(*source_, interleaved, frames);
  if (fadeFramesLeft_ > 0) ApplyFadeIn(interleaved, produced);
  // The position advances in source frames. For example, 480 output frames at a speed of 1.5 move
  // it by 720.
  outputPositionFrames_ += static_cast<double>(produced) * SpeedLocked();
  return produced;
}

bool TempoProcessor::Ended() const {
  std::lock_guard lock(mutex_);
  return !open_ || AlgorithmEnded();
}

// Gain rises linearly from 0 and continues across Read calls through fadeFramesLeft_. With 220
// frames, the first frame is silenced and the last is scaled by 219/220. Samples after the fade
// keep full level.
void TempoProcessor::ApplyFadeIn(float* interleaved, std::size_t frames) {
  const auto channels = static_cast<std::size_t>(format_.channels);
  for (std::size_t frame = 0; frame < frames && fadeFramesLeft_ > 0; ++frame) {
    const std::size_t done = fadeLengthFrames_ - fadeFramesLeft_;
    const float gain = static_cast<float>(done) / static_cast<float>(fadeLengthFrames_);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      interleaved[frame * channels + channel] *= gain;
    }
    --fadeFramesLeft_;
  }
}

}  // namespace harkwell::audio
