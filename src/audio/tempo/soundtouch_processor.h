// The SoundTouch tempo processor: libSoundTouch's WSOLA time-stretch and
// resampling transposer behind the TempoProcessor interface. The only
// algorithm that network streams use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/tempo/tempo_processor.h"

namespace soundtouch {
class SoundTouch;
}

namespace harkwell::audio {

class SoundTouchProcessor final : public TempoProcessor {
 public:
  explicit SoundTouchProcessor(const SoundTouchSettings& settings);
  ~SoundTouchProcessor() override;
  TempoAlgorithm AlgorithmId() const override { return TempoAlgorithm::SoundTouch; }

  // The library's own limits of a tempo stream.
  static constexpr double kMinimumFactor = 0.05;
  static constexpr double kMaximumFactor = 51.0;
  static constexpr float kPitchLimitSemitones = 60.0f;

 protected:
  bool OpenAlgorithm(DecodingStream& source, StreamFormat format) override;
  void CloseAlgorithm() override;
  void ApplyParameters() override;
  void RestartAlgorithm(DecodingStream& source) override;
  std::size_t Produce(DecodingStream& source, float* interleaved, std::size_t frames) override;
  bool AlgorithmEnded() const override { return ended_; }
  double SpeedLocked() const override;
  bool FadesInAfterSeek() const override { return settings_.preventClick; }

 private:
  void ApplySettings();
  std::size_t ProduceFromLibrary(DecodingStream& source, float* interleaved, std::size_t frames);
  double EffectiveRate() const;
  // The library reorders its transposer and stretcher when the effective rate
  // crosses 1, and the samples in flight come out broken (a loud click). With
  // PreventClick: keep what it has ready, restart it where that output ends
  // and crossfade from the old output into the new.
  void RestartAtRateCrossover(DecodingStream& source);
  void StartSegment(std::int64_t sourceFrame);
  std::size_t DeliverHeld(float* interleaved, std::size_t frames);
  void MixCrossfade(float* interleaved, std::size_t frames);
  // Pushes silence through until every frame the input promised is out, the
  // way the library's flush does, but without allocating.
  void DrainTail();
  double TempoFactor() const;
  double RateFactor() const;

  SoundTouchSettings settings_;
  std::unique_ptr<soundtouch::SoundTouch> soundTouch_;
  std::vector<float> inputBuffer_;
  std::vector<float> silence_;
  int channels_ = 0;
  DecodingStream* source_ = nullptr;  // owned by the base, valid while open
  double appliedEffectiveRate_ = 1.0;
  bool libraryHoldsAudio_ = false;
  // Since the last (re)start of the library: where it started in the source
  // and how many source frames it was fed.
  std::int64_t segmentStartFrame_ = 0;
  double segmentInputFrames_ = 0.0;
  // Clean output kept across a restart: delivered first, its last
  // crossfade-length frames mixed into the new output.
  std::vector<float> held_;
  std::size_t heldFrames_ = 0;
  std::size_t heldOffset_ = 0;
  std::size_t crossfadeFrames_ = 0;
  std::size_t crossfadeDone_ = 0;
  double expectedOutputFrames_ = 0.0;
  double receivedOutputFrames_ = 0.0;
  bool sourceEnded_ = false;
  bool ended_ = false;
};

}  // namespace harkwell::audio
