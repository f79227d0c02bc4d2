// The project's own time-stretcher and pitch shifter: a phase vocoder with
// phase locking around spectral peaks, on the program's real FFT. Takes n
// input frames and gives m output frames per call, so any speed comes from
// the ratio the caller chooses; transposition moves whole peak regions.
// Attacks are kept where they belong: onsets are found in the input, and a
// block that holds one is analysed a little earlier or later so that the
// onset lands exactly at its time at this speed (instead of early, the smear
// heard as pre-echo, or late, a blurred attack), with its phases reset so
// the attack stays as sharp as in the input.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/dsp/real_fft.h"

namespace harkwell::audio {

class PhaseVocoderStretcher {
 public:
  // Allocates; call off the audio thread. The block (analysis window) and the
  // interval (synthesis hop) are in samples; the interval is kept at most half
  // a block. With split computation each block's work is spread over the
  // interval before it is due, which evens the cost of consecutive calls at
  // the price of one interval more output latency.
  void Configure(int channels, int blockSamples, int intervalSamples, bool splitComputation);
  // `tonalityLimit` is a fraction of the sample rate (0 = none): partials below
  // it are scaled by the transposition, those above it keep their spacing and
  // move by the offset the limit itself receives.
  void SetTransposeSemitones(double semitones, double tonalityLimit);
  // Forgets all audio; keeps the configuration and the transposition.
  void Reset();
  // `inputs`/`outputs`: one pointer per channel. A null `inputs` feeds
  // silence; a null `outputs` discards the output. Never allocates.
  void Process(const float* const* inputs, int inputFrames, float* const* outputs,
               int outputFrames);

  int InputLatency() const { return blockSamples_ / 2 + lookahead_; }
  int OutputLatency() const { return blockSamples_ / 2 + (split_ ? intervalSamples_ : 0); }
  int Channels() const { return channels_; }
  int BlockSamples() const { return blockSamples_; }
  int IntervalSamples() const { return intervalSamples_; }
  bool SplitComputation() const { return split_; }

 private:
  using Complex = std::complex<float>;

  void BuildWindows();
  void PushInput(const float* const* inputs, int from, int to);
  // Onset detection on the input as it arrives (energy per short frame
  // against the frames just before it).
  void DetectOnsets(std::int64_t position, float energy, float peak);
  // How far from its usual place (the block ending `lookahead_` before the
  // newest input) the next block is analysed, so that an onset in it lands
  // on time: negative is earlier. Sets resetPhases_.
  std::int64_t OnsetShift();
  void Emit(float* const* outputs, int offset, int count);
  // At a block boundary: finish the block due now, start the next one.
  void OnBoundary();
  void RunStage(int stage);
  void RunStagesUpTo(int stagesDue);
  int StageCount() const { return 2 * channels_ + 1; }
  void AnalyseChannel(int channel);
  void TransformSpectrum();
  void SynthesiseChannel(int channel);
  void FindPeaks();
  double PeakFrequency(int peak, std::int64_t analysisHop) const;
  double MapFrequency(double radiansPerSample) const;

  int channels_ = 0;
  int blockSamples_ = 0;
  int intervalSamples_ = 0;
  int lookahead_ = 0;  // input the analysis keeps in hand, for onsets
  bool split_ = false;
  std::size_t fftSize_ = 0;
  std::size_t bins_ = 0;
  std::unique_ptr<RealFft> fft_;
  double transposeFactor_ = 1.0;
  double tonalityLimit_ = 0.0;  // radians per sample, 0 = none

  std::vector<float> analysisWindow_;
  std::vector<float> synthesisWindow_;

  // Input history and output accumulation, one ring per channel.
  std::vector<float> inputRing_;
  std::size_t inputMask_ = 0;
  std::int64_t inputCount_ = 0;
  double speed_ = 1.0;  // input frames per output frame, of the last call

  // Onsets: the input frames where they start, newest last.
  static constexpr std::size_t kOnsetSlots = 32;
  std::int64_t onsets_[kOnsetSlots] = {};
  std::size_t onsetCount_ = 0;
  double frameEnergy_ = 0.0;         // the detector frame being summed
  std::int64_t frameStart_ = 0;
  double recentEnergies_[4] = {};    // the frames before it
  double loudestEnergy_ = 0.0;       // slowly forgotten
  std::int64_t lastOnset_ = -1000000;
  std::vector<float> detectorHistory_;  // peak over the channels, two frames
  bool resetPhases_ = false;
  std::vector<float> outputRing_;
  std::size_t outputMask_ = 0;
  std::int64_t outputCount_ = 0;
  std::int64_t nextBoundary_ = 0;

  // The block in progress: its windowed input frames, spectra and placement.
  std::vector<float> frames_;       // channels x block
  std::vector<Complex> spectra_;    // channels x bins
  std::vector<Complex> shifted_;    // channels x bins
  std::vector<float> timeBuffer_;   // fft size
  bool blockPending_ = false;
  int stagesDone_ = 0;
  std::int64_t blockStart_ = 0;       // output time the block began
  std::int64_t blockPlacement_ = 0;   // output time its first sample lands
  std::int64_t blockAnalysisEnd_ = 0;
  std::int64_t previousAnalysisEnd_ = 0;
  bool hasPrevious_ = false;

  // Reference (all channels summed) spectrum analysis of this and the last block.
  std::vector<float> magnitude_;
  std::vector<float> phase_;
  std::vector<float> previousPhase_;
  std::vector<float> synthesisPhase_;
  std::vector<float> previousSynthesisPhase_;
  std::vector<float> outputMagnitude_;
  std::vector<float> previousOutputMagnitude_;
  std::vector<int> peaks_;
  std::vector<int> regionStarts_;
};

}  // namespace harkwell::audio
