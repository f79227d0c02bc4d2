// The Speedy tempo processor: libsonic's pitch-synchronous time-stretch for
// speech, one mono sonic stream per channel (the packaged library shifts the
// pitch of interleaved stereo wrongly), with the project's own nonlinear
// speed-up of pauses and weak passages.
#pragma once

#include <vector>

#include "audio/tempo/nonlinear_speedup.h"
#include "audio/tempo/sample_queue.h"
#include "audio/tempo/tempo_processor.h"

struct sonicStreamStruct;

namespace harkwell::audio {

class SpeedyProcessor final : public TempoProcessor {
 public:
  explicit SpeedyProcessor(const SpeedySettings& settings);
  ~SpeedyProcessor() override;
  TempoAlgorithm AlgorithmId() const override { return TempoAlgorithm::Speedy; }

  static constexpr std::size_t kPullFrames = 2048;
  static constexpr double kMinimumSpeed = 0.1;
  static constexpr double kMaximumSpeed = 6.0;

 protected:
  bool OpenAlgorithm(DecodingStream& source, StreamFormat format) override;
  void CloseAlgorithm() override;
  void ApplyParameters() override;
  void RestartAlgorithm(DecodingStream& source) override;
  std::size_t Produce(DecodingStream& source, float* interleaved, std::size_t frames) override;
  bool AlgorithmEnded() const override { return ended_; }
  double SpeedLocked() const override;

 private:
  bool CreateStreams();
  void DestroyStreams();
  double RequestedSpeed() const;
  void SetStreamSpeed(double speed);
  // One pull: read a block of the source into the sonic streams and move
  // what they produce to the queue. False when nothing more can come now.
  bool PullStep(DecodingStream& source);
  std::size_t MoveOutputToQueue();

  bool nonlinear_;
  int sampleRate_ = 0;
  int channels_ = 0;
  std::vector<sonicStreamStruct*> streams_;
  std::vector<float> sourceBlock_;     // interleaved, one pull
  std::vector<float> channelBlock_;    // one channel of one pull
  std::vector<float> channelScratch_;  // per channel, one read from sonic
  std::vector<float> interleavedScratch_;
  SampleQueue queue_;
  NonlinearSpeedup speedup_;
  // sonic's flush pads with silence; the tail is cut where the input, at the
  // speeds it was read with, says the output ends.
  double owedOutputFrames_ = 0.0;
  double emittedOutputFrames_ = 0.0;
  bool streamsHoldAudio_ = false;
  bool sourceEnded_ = false;
  bool ended_ = false;
};

}  // namespace harkwell::audio
