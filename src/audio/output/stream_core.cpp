// One output stream's data path. The mixing thread pulls the source in blocks,
// runs the DSP hooks and maps the channels into the playback buffer; the device
// callback resamples from it at the frequency attribute and applies the
// volume. Neither real-time side waits on the UI thread.
#include "audio/output/stream_core.h"

#include <algorithm>
#include <cmath>

namespace harkwell::audio {
namespace {

// A seek or flush jumps into the middle of a waveform: fade in over 5 ms.
constexpr std::size_t kFadeInFrames = StreamCore::kDeviceRate / 200;
// Volume changes spread over 20 ms, so a step never clicks.
constexpr std::size_t kVolumeRampFrames = StreamCore::kDeviceRate / 50;

}  // namespace

StreamCore::StreamCore(std::shared_ptr<AudioSource> source, std::size_t ringFrames,
                       std::int64_t startFrame)
    : frequencyHz(source->Format().sampleRate),
      source_(std::move(source)),
      decoding_(dynamic_cast<DecodingStream*>(source_.get())),
      format_(source_->Format()),
      rings_{FrameRing(ringFrames), FrameRing(ringFrames)},
      ring_(&rings_[0]) {
  rings_[0].Reset(startFrame, ++ringGenerations_);
  rings_[1].Reset(startFrame, ++ringGenerations_);
  mapper_.Prepare(format_.channels);
  pullBuffer_.assign(kPullFrames * static_cast<std::size_t>(format_.channels), 0.0f);
  stereoBuffer_.assign(kPullFrames * 2, 0.0f);
  resampler_.Prepare(kConsumeFrames);
}

// ---- Mixing thread -------------------------------------------------------

void StreamCore::Produce(const MixTiming& timing) noexcept {
  if (state_.load(std::memory_order_acquire) != kPlaying) return;
  while (ProduceChunk(timing)) {
  }
}

std::size_t StreamCore::TargetFrames(const MixTiming& timing, const FrameRing& ring) const {
  const double rate = format_.sampleRate;
  // The device's own queue counts toward the playback buffer, so a device
  // that holds more does not make effects and volume take longer to be heard.
  const double fullFrames = std::max(0, timing.bufferMs - timing.deviceBufferMs) * rate / 1000.0;
  // Never less than what must bridge one wake-up of this thread plus the
  // device's buffer, or the device would run dry between passes.
  const double minimumFrames = (timing.updatePeriodMs + 2.0 * timing.devicePeriodMs) * rate / 1000.0;
  const double fraction = std::clamp(bufferFraction.load(std::memory_order_relaxed), 0.0f, 1.0f);
  const double target = std::max(minimumFrames, fullFrames * fraction);
  return std::min(ring.CapacityFrames(), static_cast<std::size_t>(target));
}

// One source read under the source lock; false when this pass is done.
bool StreamCore::ProduceChunk(const MixTiming& timing) {
  std::unique_lock lock(sourceMutex_, std::try_to_lock);
  if (!lock.owns_lock()) return false;  // the UI thread is repositioning the source
  FrameRing& ring = *ring_.load(std::memory_order_acquire);
  if (ring.sourceEnded.load(std::memory_order_relaxed)) return false;
  const std::size_t target = TargetFrames(timing, ring);
  const std::size_t filled = ring.FilledFrames();
  bool more = false;
  if (filled < target) {
    const std::size_t wanted = std::min(target - filled, kPullFrames);
    const std::size_t got = std::min(source_->Read(pullBuffer_.data(), wanted), wanted);
    if (got > 0) {
      RunHooks(got);
      mapper_.Map(pullBuffer_.data(), got, stereoBuffer_.data());
      ring.Write(stereoBuffer_.data(), got);
    }
    if (got < wanted && source_->Ended()) {
      ring.sourceEnded.store(true, std::memory_order_release);
    } else if (got < wanted && !ring.primed.load(std::memory_order_relaxed)) {
      stalled_.store(true, std::memory_order_relaxed);
    }
    more = got == wanted;
  }
  // Start (or restart after an underrun) once half the buffer is there, so a
  // slow network source does not play in stutters.
  const bool enoughToStart = ring.sourceEnded.load(std::memory_order_relaxed) ||
                             ring.FilledFrames() >= std::max<std::size_t>(1, target / 2);
  if (!ring.primed.load(std::memory_order_relaxed) && enoughToStart) {
    ring.primed.store(true, std::memory_order_release);
    stalled_.store(false, std::memory_order_relaxed);
  }
  return more;
}

void StreamCore::RunHooks(std::size_t frames) noexcept {
  const DspHookList* list = hooks.Acquire(0);
  for (const DspHook& hook : *list) {
    try {
      (*hook.callback)(pullBuffer_.data(), frames, format_);
    } catch (...) {
      // A hook must not throw; the block goes on as the hook left it.
    }
  }
  hooks.Release(0);
}

void StreamCore::FireEndSyncs() noexcept {
  if (!endPending_.exchange(false)) return;
  const SyncList* list = syncs.Acquire(0);
  for (const SyncEntry& sync : *list) {
    try {
      (*sync.callback)();
    } catch (...) {
    }
  }
  syncs.Release(0);
}

// ---- Device callback -----------------------------------------------------

FrameRing* StreamCore::AcquireRing() noexcept {
  FrameRing* seen = ring_.load();
  for (;;) {
    consumerHazard_.store(seen);
    FrameRing* again = ring_.load();
    if (again == seen) return seen;
    seen = again;
  }
}

std::size_t StreamCore::Consume(float* mix, float* scratch, std::size_t frames,
                                std::int64_t deviceFrame) noexcept {
  if (state_.load(std::memory_order_acquire) != kPlaying) return 0;
  FrameRing& ring = *AcquireRing();
  const std::uint64_t generation = ring.generation.load(std::memory_order_acquire);
  if (&ring != seenRing_ || generation != seenGeneration_) {
    resampler_.Reset();
    if (hasPlayed_) fadeInLeft_ = kFadeInFrames;
    seenRing_ = &ring;
    seenGeneration_ = generation;
  }
  std::size_t got = 0;
  if (ring.primed.load(std::memory_order_acquire)) {
    const bool ended = ring.sourceEnded.load(std::memory_order_acquire);
    const double ratio = frequencyHz.load(std::memory_order_relaxed) / kDeviceRate;
    const double from = resampler_.ExactPosition();
    got = resampler_.Process(scratch, frames, ratio, ring, ended);
    if (got > 0) {
      timeline_.Note(generation, deviceFrame, static_cast<std::int64_t>(got), from, resampler_.ExactPosition());
    }
    ring.heardFrames.store(std::max<std::int64_t>(0, resampler_.PositionFrames()),
                           std::memory_order_release);
    ApplyGain(scratch, got);
    for (std::size_t i = 0; i < got * 2; ++i) mix[i] += scratch[i];
    if (got > 0) hasPlayed_ = true;
    if (got < frames) {
      if (resampler_.Drained(ended)) {
        int expected = kPlaying;
        if (state_.compare_exchange_strong(expected, kStopped)) {
          endReached_.store(true);
          endPending_.store(true);
        }
      } else {
        ring.primed.store(false, std::memory_order_relaxed);
        stalled_.store(true, std::memory_order_relaxed);
      }
    }
  }
  consumerHazard_.store(nullptr, std::memory_order_release);
  return got;
}

void StreamCore::ApplyGain(float* stereo, std::size_t frames) noexcept {
  const float target = std::max(0.0f, volume.load(std::memory_order_relaxed));
  if (target != gainTarget_) {
    gainTarget_ = target;
    // Before anything was heard there is no level to glide from: a stream
    // set to silence before it starts must not begin with a burst.
    gainRampLeft_ = hasPlayed_ ? kVolumeRampFrames : 0;
    if (!hasPlayed_) gain_ = target;
    gainStep_ = (target - gain_) / static_cast<float>(kVolumeRampFrames);
  }
  if (gain_ == 1.0f && gainRampLeft_ == 0 && fadeInLeft_ == 0) return;
  for (std::size_t f = 0; f < frames; ++f) {
    if (gainRampLeft_ > 0) {
      gain_ = --gainRampLeft_ == 0 ? gainTarget_ : gain_ + gainStep_;
    }
    float g = gain_;
    if (fadeInLeft_ > 0) {
      g *= static_cast<float>(kFadeInFrames + 1 - fadeInLeft_) / static_cast<float>(kFadeInFrames + 1);
      --fadeInLeft_;
    }
    stereo[f * 2] *= g;
    stereo[f * 2 + 1] *= g;
  }
}

// ---- UI side -------------------------------------------------------------

Activity StreamCore::CurrentActivity() const {
  switch (state_.load()) {
    case kPlaying: return stalled_.load() ? Activity::Stalled : Activity::Playing;
    case kPaused: return Activity::Paused;
    default: return Activity::Stopped;
  }
}

void StreamCore::WaitConsumerLeaves(const FrameRing* ring) const {
  int rounds = 0;
  while (consumerHazard_.load() == ring) PauseWhileWaiting(rounds);
}

// Caller holds sourceMutex_, so the producer is idle. The idle ring is free:
// the previous swap waited until the device callback had left it.
void StreamCore::SwapRing(std::int64_t positionBase) {
  FrameRing* old = ring_.load();
  FrameRing* next = old == &rings_[0] ? &rings_[1] : &rings_[0];
  next->Reset(positionBase, ++ringGenerations_);
  ring_.store(next);
  WaitConsumerLeaves(old);
  endReached_.store(false);
  stalled_.store(false);
}

std::int64_t StreamCore::HandedFrames() const {
  const FrameRing& ring = *ring_.load();
  return ring.positionBase.load() + ring.heardFrames.load(std::memory_order_acquire);
}

std::int64_t StreamCore::PositionFrames(std::int64_t heardDeviceFrame) const {
  const FrameRing& ring = *ring_.load();
  const std::int64_t base = ring.positionBase.load();
  const std::int64_t handed = ring.heardFrames.load(std::memory_order_acquire);
  const double heard = timeline_.PositionAt(ring.generation.load(), heardDeviceFrame, 0.0);
  // Whole frames, never past what was handed on.
  return base + std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(heard + 1e-6)), 0, handed);
}

bool StreamCore::Play(bool restart) {
  {
    std::lock_guard lock(sourceMutex_);
    const bool atEnd = endReached_.load();
    if (decoding_ != nullptr && (restart || atEnd)) {
      if (decoding_->Seek(0)) SwapRing(0);
    } else if (restart) {
      SwapRing(0);
    }
  }
  state_.store(kPlaying, std::memory_order_release);
  return true;
}

bool StreamCore::Pause() {
  int expected = kPlaying;
  return state_.compare_exchange_strong(expected, kPaused);
}

void StreamCore::Stop(std::int64_t heardDeviceFrame) {
  state_.store(kStopped);
  std::lock_guard lock(sourceMutex_);
  // What was buffered but not heard is dropped; a seekable source goes back
  // to what was heard, so playing again continues from there.
  WaitConsumerLeaves(ring_.load());
  const std::int64_t heard = PositionFrames(heardDeviceFrame);
  if (decoding_ != nullptr) decoding_->Seek(heard);
  const bool atEnd = endReached_.load();
  SwapRing(heard);
  if (atEnd) endReached_.store(true);
}

bool StreamCore::Seek(std::int64_t frame) {
  if (decoding_ == nullptr || frame < 0) return false;
  std::lock_guard lock(sourceMutex_);
  if (!decoding_->Seek(frame)) return false;
  SwapRing(frame);
  return true;
}

void StreamCore::Flush(const std::int64_t* positionFrames, const std::function<void()>& whileLocked,
                       std::int64_t heardDeviceFrame) {
  std::lock_guard lock(sourceMutex_);
  if (whileLocked) whileLocked();
  WaitConsumerLeaves(ring_.load());
  const std::int64_t base = positionFrames != nullptr ? *positionFrames : PositionFrames(heardDeviceFrame);
  SwapRing(base);
}

}  // namespace harkwell::audio
