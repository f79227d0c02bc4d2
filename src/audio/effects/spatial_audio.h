// 3D audio: renders a stereo stream for headphones by placing its channels
// (binaural mode) or a 5.1 upmix of them (surround mode) as virtual speakers
// around the listener, through measured HRTFs (binaural_renderer.h). Works in
// 128-frame blocks, so the output lags the input by 128 frames.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/effects/binaural_renderer.h"

namespace harkwell::audio {

enum class SpatialMode { Binaural = 0, Surround51 = 1 };

struct SpatialParameters {
  float blendPercent = 100.0f;    // wet share, 0..100
  float widthDegrees = 45.0f;     // 15..90
  float rotationDegrees = 0.0f;   // -180..180
  SpatialMode mode = SpatialMode::Binaural;
  bool rearSpeaker = true;        // surround: a rear-centre speaker
  Direction listener{0.0f, 0.0f, 0.0f};  // offsets, each -50..50
};

class SpatialAudio {
 public:
  static constexpr const char* kDefaultSofaPath = "/usr/share/libmysofa/default.sofa";
  static constexpr std::size_t kBlockFrames = HrtfSet::kBlockFrames;

  explicit SpatialAudio(std::string sofaPath = kDefaultSofaPath);
  ~SpatialAudio();
  SpatialAudio(const SpatialAudio&) = delete;
  SpatialAudio& operator=(const SpatialAudio&) = delete;

  // UI thread. The HRTF set used from the next Prepare on.
  void SetSofaPath(std::string sofaPath);

  // UI thread: loads the HRTF set for the stream's rate (kept while the rate
  // and file stay the same). False when it cannot: ErrorText() says why, and
  // the effect passes audio unchanged until a later Prepare succeeds.
  bool Prepare(int sampleRateHz, int channels);
  bool IsReady() const;
  const std::string& ErrorText() const { return errorText_; }
  // UI thread: empties the block buffers and the speakers' histories.
  void Reset();

  void SetParameters(const SpatialParameters& parameters);
  SpatialParameters Parameters() const;

  // Audio thread; stereo only, other channel counts pass unchanged, as does
  // everything while the engine is not ready, is being rebuilt, or the blend
  // is 0.
  void Process(float* interleaved, std::size_t frames, int channels) noexcept;

 private:
  static constexpr std::size_t kSpeakerCount = 6;  // FL, FR, C, SL, SR, RC

  struct Renderer {
    std::unique_ptr<HrtfSet> hrtf;
    std::vector<std::unique_ptr<BinauralSpeaker>> speakers;
  };

  bool BuildRenderer(int sampleRateHz);
  void Install(std::unique_ptr<Renderer> renderer);
  void ClearBlockState();
  void RenderBlock();
  void RenderSpeaker(std::size_t speaker, const float* feed, float azimuthDegrees, float gain,
                     const Direction& listener);

  // UI-thread state.
  std::string sofaPath_;
  std::string loadedPath_;
  int loadedRateHz_ = 0;
  std::string errorText_;

  std::atomic<float> blendPercent_{100.0f};
  std::atomic<float> widthDegrees_{45.0f};
  std::atomic<float> rotationDegrees_{0.0f};
  std::atomic<int> mode_{0};
  std::atomic<bool> rearSpeaker_{true};
  std::atomic<float> listenerX_{0.0f}, listenerY_{0.0f}, listenerZ_{0.0f};

  // Guards the renderer; the audio thread only try-locks it.
  mutable std::mutex mutex_;
  std::unique_ptr<Renderer> renderer_;

  // Audio-thread state (under mutex_ while the audio thread runs).
  std::size_t blockPosition_ = 0;
  std::array<std::vector<float>, 2> input_;
  std::array<std::vector<float>, 2> wet_;
  std::array<std::vector<float>, kSpeakerCount> feeds_;
  std::array<bool, kSpeakerCount> speakerActive_{};
  bool idle_ = true;
};

}  // namespace harkwell::audio
