// The crossfade around one chain effect: the block is kept dry, processed,
// and the two are mixed by a gain that ramps frame by frame.
#include "audio/chain/chain_slot.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/dsp_support.h"

namespace harkwell::audio {

ChainSlot::ChainSlot(std::shared_ptr<ChainEffect> effect) : effect_(std::move(effect)) {}

// Fails when there is no effect, no channel or the effect itself refuses. dry_ is sized for one
// chunk here, so ProcessFading never allocates on the mixing thread, and resetting the state to
// active lets a slot that had gone silent be used again.
bool ChainSlot::Prepare(int sampleRateHz, int channels, bool fadeIn) {
  if (!effect_ || channels < 1 || !effect_->Prepare(sampleRateHz, channels)) return false;
  channels_ = channels;
  dry_.assign(kChunkFrames * static_cast<std::size_t>(channels), 0.0f);
  gain_ = fadeIn ? 0.0f : 1.0f;
  // The gain moves by this much per frame, so a full fade from 0 to 1 takes
  // RampFrames(sampleRateHz) frames.
  step_ = 1.0f / static_cast<float>(RampFrames(sampleRateHz));
  state_.store(kActive);
  return true;
}

void ChainSlot::FadeOut() {
  int expected = kActive;
  // Moves only an active slot, so a slot that is already fading or silent keeps its state.
  state_.compare_exchange_strong(expected, kFadingOut);
}

bool ChainSlot::Revive() {
  int expected = kFadingOut;
  // True when a fading slot became active again or it was already active. On failure the exchange
  // writes the current state into expected, so false means the slot is silent.
  return state_.compare_exchange_strong(expected, kActive) || expected == kActive;
}

bool ChainSlot::IsSilent() const { return state_.load() == kSilent; }

void ChainSlot::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  // A block whose channel count differs from the prepared one passes untouched, because dry_ was
  // sized for channels_.
  if (channels != channels_ || frames == 0) return;
  const int state = state_.load(std::memory_order_acquire);
  if (state == kSilent) return;
  const float target = state == kActive ? 1.0f : 0.0f;
  // The exact comparison holds once a fade ends, because ProcessFading clamps the gain to the
  // target with min or max.
  if (gain_ == target) {
    if (target == 1.0f) {
      effect_->Process(interleaved, frames, channels);
    } else {
      // Faded out completely: from here on the effect is out of the sound.
      int expected = kFadingOut;
      // Compare-exchange, so a Revive that got in between keeps the slot active instead of it
      // being silenced.
      state_.compare_exchange_strong(expected, kSilent);
    }
    return;
  }
  ProcessFading(interleaved, frames, target);
}

void ChainSlot::ProcessFading(float* interleaved, std::size_t frames, float target) noexcept {
  const auto channelCount = static_cast<std::size_t>(channels_);
  for (std::size_t done = 0; done < frames;) {
    // dry_ holds only one chunk, so a block of 1200 frames is handled as 512, 512 and 176 frames.
    const std::size_t chunk = std::min(kChunkFrames, frames - done);
    float* block = interleaved + done * channelCount;
    const std::size_t samples = chunk * channelCount;
    std::memcpy(dry_.data(), block, samples * sizeof(float));
    effect_->Process(block, chunk, channels_);
    for (std::size_t frame = 0; frame < chunk; ++frame) {
      // A fade reversed midway carries on from the current gain instead of jumping.
      gain_ = target > gain_ ? std::min(target, gain_ + step_) : std::max(target, gain_ - step_);
      float* wet = block + frame * channelCount;
      const float* dry = dry_.data() + frame * channelCount;
      // Gain 0 gives the dry sample and 1 the wet one; for dry 0.2, wet 0.6 and gain 0.25 the
      // result is 0.3.
      for (std::size_t c = 0; c < channelCount; ++c) wet[c] = dry[c] + (wet[c] - dry[c]) * gain_;
    }
    done += chunk;
  }
}

}  // namespace harkwell::audio
