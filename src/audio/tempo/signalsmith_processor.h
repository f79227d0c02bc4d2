// The Signalsmith tempo processor: the project's own phase-vocoder stretcher
// fed 1024 source frames per pull, with the output length of each pull set by
// the speed, so tempo changes take effect at the next pull.
#pragma once

#include <vector>

#include "audio/tempo/phase_vocoder_stretcher.h"
#include "audio/tempo/sample_queue.h"
#include "audio/tempo/tempo_processor.h"

namespace harkwell::audio {

class SignalsmithProcessor final : public TempoProcessor {
 public:
  explicit SignalsmithProcessor(const SignalsmithSettings& settings);
  ~SignalsmithProcessor() override;
  TempoAlgorithm AlgorithmId() const override { return TempoAlgorithm::Signalsmith; }

  static constexpr std::size_t kPullFrames = 1024;
  static constexpr double kMinimumSpeed = 0.1;
  static constexpr double kMaximumSpeed = 10.0;
  // Output frames of one pull of n input frames at `speed` (already limited).
  static std::size_t OutputFramesFor(std::size_t inputFrames, double speed);

 protected:
  bool OpenAlgorithm(DecodingStream& source, StreamFormat format) override;
  void CloseAlgorithm() override;
  void ApplyParameters() override;
  void RestartAlgorithm(DecodingStream& source) override;
  std::size_t Produce(DecodingStream& source, float* interleaved, std::size_t frames) override;
  bool AlgorithmEnded() const override { return ended_; }
  double SpeedLocked() const override;

 private:
  void ApplyTransposition();
  // Fills the stretcher's latency with the first source frames and discards
  // the output, so the first frame heard is the first frame of the source.
  void Prime(DecodingStream& source);
  bool PullStep(DecodingStream& source);
  // After the source's end: push silence until every frame the input
  // promised at its speed has come out.
  bool PullTail();
  void RunStretcher(const float* const* inputs, std::size_t inputFrames, std::size_t outputFrames);
  std::size_t ReadDeinterleaved(DecodingStream& source, std::size_t frames);

  SignalsmithSettings settings_;
  int sampleRate_ = 0;
  int channels_ = 0;
  PhaseVocoderStretcher stretcher_;
  std::vector<float> sourceBlock_;       // interleaved
  std::vector<float> channelInput_;      // channels x input capacity
  std::vector<float> channelOutput_;     // channels x output capacity
  std::vector<const float*> inputPointers_;
  std::vector<float*> outputPointers_;
  std::vector<float> interleavedOutput_;
  std::size_t inputCapacity_ = 0;
  std::size_t outputCapacity_ = 0;
  SampleQueue queue_;
  double owedOutputFrames_ = 0.0;  // what the input consumed so far promises
  double primingOwed_ = 0.0;      // the part of it that priming read
  double emittedOutputFrames_ = 0.0;
  bool sourceEnded_ = false;
  bool ended_ = false;
};

}  // namespace harkwell::audio
