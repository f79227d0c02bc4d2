// The interface every built-in effect of the DSP chain shares: prepared off
// the audio thread for a stream format, then fed interleaved float blocks in
// place on the mixing thread, with parameters arriving one table value at a time.
#pragma once

#include <cstddef>

namespace harkwell::audio {

// The widest stream an effect accepts (7.1 and a margin); fixed so that the
// audio thread can keep per-channel scratch values on the stack.
inline constexpr int kMaxEffectChannels = 16;

// Threads: Prepare runs while the effect is not installed; Process runs on
// the mixing thread; the parameter setters come from one controlling thread
// (the UI thread) at any time and reach the sound at the next block.
class EffectProcessor {
 public:
  virtual ~EffectProcessor() = default;

  // Off the audio thread: sizes every buffer for the format and clears the
  // state. False (and the effect passes audio unchanged) for a sample rate
  // outside 1000..768000 Hz or a channel count outside 1..kMaxEffectChannels.
  virtual bool Prepare(int sampleRateHz, int channels) = 0;

  // Clears delay lines and envelopes without reallocating; parameters then
  // apply at once, without a glide.
  virtual void Reset() = 0;

  // Audio thread: processes `frames` interleaved frames in place. No
  // allocation, lock or logging. A block whose channel count differs from the
  // prepared one, or any block before a successful Prepare, passes unchanged.
  virtual void Process(float* interleaved, std::size_t frames, int channels) noexcept = 0;

  // Applies one value of the effect parameter table, clamped to its row.
  // False when `id` is not one of this effect's parameters.
  virtual bool SetTableParameter(int id, float value) = 0;
};

// The format check Prepare implementations share.
inline bool IsSupportedEffectFormat(int sampleRateHz, int channels) {
  return sampleRateHz >= 1000 && sampleRateHz <= 768000 && channels >= 1 &&
         channels <= kMaxEffectChannels;
}

}  // namespace harkwell::audio
