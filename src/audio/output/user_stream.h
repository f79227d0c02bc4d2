// A stream fed by a pull callback, as the tempo processors need: the callback
// fills up to the asked frames and returns how many it wrote; MarkEnded says
// that nothing follows the frames already delivered.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "audio/audio_source.h"

namespace harkwell::audio {

class UserStream final : public AudioSource {
 public:
  // Runs on the mixing thread. Returning fewer frames than asked without
  // MarkEnded means "nothing more yet": the output stream stalls and asks again.
  using PullCallback = std::function<std::size_t(float* interleaved, std::size_t frames)>;

  UserStream(StreamFormat format, PullCallback pull);

  StreamFormat Format() const override { return format_; }
  std::size_t Read(float* interleaved, std::size_t frames) override;
  bool Ended() const override { return ended_.load(std::memory_order_acquire); }

  // From the callback itself or any other thread.
  void MarkEnded() { ended_.store(true, std::memory_order_release); }

 private:
  StreamFormat format_;
  PullCallback pull_;
  std::atomic<bool> ended_{false};
};

}  // namespace harkwell::audio
