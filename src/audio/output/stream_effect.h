// An effect object attached to an output stream: prepared for the stream's
// format off the audio thread, then fed blocks in place on the mixing thread.
// Parameters reach it as whole records through ParameterRecord.
#pragma once

#include <cstddef>

namespace harkwell::audio {

// OutputStream::AddEffect takes any type with these two members (the effect
// chain's own processors have the same shape); this base is for effects that
// want a common type.
class StreamEffect {
 public:
  virtual ~StreamEffect() = default;
  // Off the mixing thread. False refuses the format; the effect is then not attached.
  virtual bool Prepare(int sampleRateHz, int channels) = 0;
  // Mixing thread: no allocation, no lock, no logging.
  virtual void Process(float* interleaved, std::size_t frames, int channels) noexcept = 0;
};

}  // namespace harkwell::audio
