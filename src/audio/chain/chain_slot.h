// One effect of the chain as it sits on an output stream: the effect behind a
// crossfade, so that switching it on or off while playing fades it in or out
// over 20 ms instead of cutting the sound.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace harkwell::audio {

// What the slot needs of an effect, whatever its class.
class ChainEffect {
 public:
  virtual ~ChainEffect() = default;
  virtual bool Prepare(int sampleRateHz, int channels) = 0;
  virtual void Process(float* interleaved, std::size_t frames, int channels) noexcept = 0;
};

template <class Effect>
class ChainEffectOf final : public ChainEffect {
 public:
  explicit ChainEffectOf(std::shared_ptr<Effect> effect) : effect_(std::move(effect)) {}
  bool Prepare(int sampleRateHz, int channels) override {
    return effect_->Prepare(sampleRateHz, channels);
  }
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override {
    effect_->Process(interleaved, frames, channels);
  }

 private:
  std::shared_ptr<Effect> effect_;
};

template <class Effect>
std::shared_ptr<ChainEffect> WrapChainEffect(std::shared_ptr<Effect> effect) {
  return std::make_shared<ChainEffectOf<Effect>>(std::move(effect));
}

class ChainSlot {
 public:
  // Frames the crossfade handles at a time; blocks of any size are cut into these.
  static constexpr std::size_t kChunkFrames = 512;

  explicit ChainSlot(std::shared_ptr<ChainEffect> effect);

  // Off the audio thread, before the slot is hooked onto a stream. With
  // `fadeIn` the effect starts inaudible and fades in (an effect switched on
  // while the stream plays); without, it is fully in from the first block.
  bool Prepare(int sampleRateHz, int channels, bool fadeIn);

  // UI thread: starts fading the effect out. Once it is inaudible the slot
  // passes blocks untouched and IsSilent() holds; the owner then unhooks it.
  void FadeOut();
  // UI thread: brings a fading slot back in from wherever its fade stands.
  // False when it has already gone silent (the owner then unhooks it and
  // installs afresh, since the effect has missed the sound in between).
  bool Revive();
  bool IsSilent() const;

  // Mixing thread: no allocation, lock or logging.
  void Process(float* interleaved, std::size_t frames, int channels) noexcept;

 private:
  enum State : int { kActive = 0, kFadingOut = 1, kSilent = 2 };

  void ProcessFading(float* interleaved, std::size_t frames, float target) noexcept;

  std::shared_ptr<ChainEffect> effect_;
  std::atomic<int> state_{kActive};
  // Mixing-thread state.
  std::vector<float> dry_;
  int channels_ = 0;
  float gain_ = 1.0f;  // share of the effect's output, 0..1
  float step_ = 1.0f;  // gain change per frame while fading
};

}  // namespace harkwell::audio
