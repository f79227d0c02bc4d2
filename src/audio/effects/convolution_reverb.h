// The convolution reverb: a stereo stream convolved with a recorded impulse
// response (uniformly partitioned FFT convolution, 1024-frame blocks) and
// mixed with the dry signal. A new response is built aside on the UI thread
// and exchanged between two audio blocks, cross-faded over one block.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace harkwell::audio {

struct ConvolutionParameters {
  float mixPercent = 50.0f;  // wet share, 0..100
  float gainDb = 0.0f;       // wet gain, -20..20
};

class ConvolutionReverb {
 public:
  static constexpr std::size_t kBlockFrames = 1024;
  // Decoded responses above this size (100 MiB of float samples) are refused.
  static constexpr std::size_t kMaxImpulseBytes = 104857600;

  ConvolutionReverb();
  ~ConvolutionReverb();
  ConvolutionReverb(const ConvolutionReverb&) = delete;
  ConvolutionReverb& operator=(const ConvolutionReverb&) = delete;

  // UI thread. `interleaved`: frameCount frames of `channels` floats at
  // `sampleRateHz`. One channel feeds both sides; otherwise channel 0 is the
  // left response and channel 1 the right (further channels are ignored).
  // False, keeping the previous response, for an empty, oversized or
  // malformed response. While prepared, the new response takes over at once.
  bool LoadImpulseResponse(const float* interleaved, std::size_t frameCount, int channels,
                           int sampleRateHz);
  bool IsLoaded() const;
  std::size_t ImpulseFrames() const;
  int ImpulseChannels() const;
  int ImpulseSampleRate() const;

  // UI thread: sizes the state for a stream; a response recorded at another
  // rate is resampled to it. False for an unusable format; without a loaded
  // response it only stores the rate.
  bool Prepare(int sampleRateHz, int channels);
  // UI thread: clears the delay line and the reverb tail.
  void Reset();
  // UI thread: frees a response that has been replaced and faded out.
  void ReleaseReplaced();

  void SetParameters(const ConvolutionParameters& parameters);
  ConvolutionParameters Parameters() const;

  // Audio thread; stereo only, other channel counts pass unchanged, as does
  // everything before a response is loaded and prepared.
  void Process(float* interleaved, std::size_t frames, int channels) noexcept;

 private:
  struct Engine;
  struct Response {
    std::vector<float> left;
    std::vector<float> right;
    std::size_t frames = 0;
    int channels = 0;
    int sampleRateHz = 0;
  };

  std::unique_ptr<Engine> BuildEngine(const Response& response, int streamRateHz) const;
  void Publish(std::unique_ptr<Engine> engine);
  void RunBlock();

  // UI-thread state.
  std::shared_ptr<const Response> response_;
  int streamRateHz_ = 44100;

  std::atomic<float> mixPercent_{50.0f};
  std::atomic<float> gainDb_{0.0f};

  // Shared with the audio thread, which only try-locks it.
  std::mutex engineMutex_;
  std::unique_ptr<Engine> active_;
  std::unique_ptr<Engine> fading_;
  bool fadePending_ = false;

  // Audio-thread state (under engineMutex_ while the audio thread runs).
  std::size_t blockPosition_ = 0;
  std::vector<float> inputLeft_, inputRight_;
  std::vector<float> wetLeft_, wetRight_;
  std::vector<float> fadeLeft_, fadeRight_;
  float lastWet_ = 0.5f;
  float lastDry_ = 0.5f;
  bool snapGains_ = true;  // the first block after a reset starts at the targets
};

}  // namespace harkwell::audio
