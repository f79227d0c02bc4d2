// Phase vocoder with peak-locked phases. Every block: window the last block of
// input (zero-phase, so every bin of a partial's main lobe carries the
// partial's own phase), find the peaks of the channels' summed spectrum,
// refine each peak's frequency from its phase advance, move its region of
// bins to the transposed frequency and turn it by one rotation that continues
// the peak's synthesis phase. All channels get the same rotation per bin,
// which keeps their phase relations (the stereo image) intact.
//
// Attacks: at speed s a block analysed at input time a and placed at output
// time b lays an onset at input offset d from its start at output offset d,
// while the onset belongs at W/2 + (d - W/2)/s (W the block): a block with
// the onset on one side of its centre sounds it early, by (W/2 - d)(1 - 1/s)
// (pre-echo), on the other side late (a blurred, doubled attack). Such a
// block is analysed that much earlier or later instead, so that the onset
// lands on time; consecutive moved blocks then step through the input at
// the output's own pace, in step with one another, and their phases are
// reset to the analysis phases, so the attack comes out as in the input.
// Analysing later needs input in hand: the analysis runs a fixed lookahead
// behind the newest input (half a block, enough up to twice the speed; beyond
// it the latest moves are cut short, which leaves some blur after the onset).

#include "audio/tempo/phase_vocoder_stretcher.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace harkwell::audio {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Peaks quieter than this under the block's strongest bin are ignored; their
// bins travel with the neighbouring peak's region.
constexpr float kPeakFloor = 1e-5f;
// A peak whose bin was this much quieter in the last output block is an
// onset: it starts from its analysis phase instead of continuing.
constexpr float kOnsetRatio = 0.1f;
// Per block, the share of a peak's phase offset kept while nothing changes
// the sound (about 20 blocks to fall below -60 dB).
constexpr double kRotationDecay = 0.7;

// Onset detection: frames of 128 input frames (2.9 ms at 44.1 kHz); an onset
// is a frame ten times (10 dB) as energetic as each of the four before it,
// no quieter than 40 dB under the loudest frame of the last seconds, at
// least eight frames after the previous onset.
constexpr std::int64_t kDetectorFrame = 128;
constexpr double kOnsetRise = 10.0;
constexpr double kOnsetFloor = 1e-4;
constexpr double kSilentEnergy = 1e-10;
constexpr double kLoudestDecay = 0.999;  // per frame: forgotten after a few seconds
constexpr std::int64_t kOnsetSpacing = 8 * kDetectorFrame;
// Within the onset's frame (or the one before), the onset is the first frame
// at half the frame's peak.
constexpr float kOnsetPeakShare = 0.5f;

std::size_t PowerOfTwoAtLeast(std::size_t value) {
  std::size_t size = 4;
  while (size < value) size <<= 1;
  return size;
}

double PrincipalArgument(double phase) {
  return phase - kTwoPi * std::round(phase / kTwoPi);
}

}  // namespace

void PhaseVocoderStretcher::Configure(int channels, int blockSamples, int intervalSamples,
                                      bool splitComputation) {
  channels_ = std::max(1, channels);
  blockSamples_ = std::max(16, blockSamples);
  intervalSamples_ = std::clamp(intervalSamples, 1, blockSamples_ / 2);
  split_ = splitComputation;
  lookahead_ = blockSamples_ / 2;
  fftSize_ = PowerOfTwoAtLeast(static_cast<std::size_t>(blockSamples_));
  bins_ = fftSize_ / 2 + 1;
  fft_ = std::make_unique<RealFft>(fftSize_);
  BuildWindows();

  const auto channelCount = static_cast<std::size_t>(channels_);
  const auto block = static_cast<std::size_t>(blockSamples_);
  // A block may be analysed up to half a block further back than its usual
  // place, which is the lookahead behind the newest input (see the top).
  const std::size_t inputRingSize =
      PowerOfTwoAtLeast(block + block / 2 + static_cast<std::size_t>(lookahead_) + 1);
  inputMask_ = inputRingSize - 1;
  inputRing_.assign(inputRingSize * channelCount, 0.0f);
  const std::size_t outputRingSize =
      PowerOfTwoAtLeast(block + static_cast<std::size_t>(intervalSamples_) + 1);
  outputMask_ = outputRingSize - 1;
  outputRing_.assign(outputRingSize * channelCount, 0.0f);

  frames_.assign(block * channelCount, 0.0f);
  spectra_.assign(bins_ * channelCount, Complex{});
  shifted_.assign(bins_ * channelCount, Complex{});
  timeBuffer_.assign(fftSize_, 0.0f);
  magnitude_.assign(bins_, 0.0f);
  phase_.assign(bins_, 0.0f);
  previousPhase_.assign(bins_, 0.0f);
  synthesisPhase_.assign(bins_, 0.0f);
  previousSynthesisPhase_.assign(bins_, 0.0f);
  outputMagnitude_.assign(bins_, 0.0f);
  previousOutputMagnitude_.assign(bins_, 0.0f);
  peaks_.assign(bins_, 0);
  regionStarts_.assign(bins_ + 1, 0);
  peaks_.clear();
  regionStarts_.clear();
  detectorHistory_.assign(2 * kDetectorFrame, 0.0f);
  Reset();
}

void PhaseVocoderStretcher::BuildWindows() {
  const auto block = static_cast<std::size_t>(blockSamples_);
  const auto interval = static_cast<std::size_t>(intervalSamples_);
  analysisWindow_.resize(block);
  synthesisWindow_.resize(block);
  for (std::size_t i = 0; i < block; ++i) {
    analysisWindow_[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(block)));
  }
  // Blocks overlap at a fixed output interval; dividing by the summed square
  // window at each phase of that interval makes the overlap-add exact for any
  // block/interval ratio, not only for whole-number ones.
  std::vector<double> overlapSum(interval, 0.0);
  for (std::size_t i = 0; i < block; ++i) {
    overlapSum[i % interval] += static_cast<double>(analysisWindow_[i]) * analysisWindow_[i];
  }
  for (std::size_t i = 0; i < block; ++i) {
    synthesisWindow_[i] = static_cast<float>(analysisWindow_[i] / overlapSum[i % interval]);
  }
}

void PhaseVocoderStretcher::SetTransposeSemitones(double semitones, double tonalityLimit) {
  if (!std::isfinite(semitones)) semitones = 0.0;
  transposeFactor_ = std::pow(2.0, semitones / 12.0);
  tonalityLimit_ = (std::isfinite(tonalityLimit) && tonalityLimit > 0.0)
                       ? std::min(tonalityLimit, 0.5) * kTwoPi
                       : 0.0;
}

void PhaseVocoderStretcher::Reset() {
  std::fill(inputRing_.begin(), inputRing_.end(), 0.0f);
  std::fill(outputRing_.begin(), outputRing_.end(), 0.0f);
  std::fill(previousSynthesisPhase_.begin(), previousSynthesisPhase_.end(), 0.0f);
  std::fill(previousOutputMagnitude_.begin(), previousOutputMagnitude_.end(), 0.0f);
  inputCount_ = 0;
  outputCount_ = 0;
  nextBoundary_ = 0;
  blockPending_ = false;
  stagesDone_ = 0;
  previousAnalysisEnd_ = 0;
  hasPrevious_ = false;
  onsetCount_ = 0;
  frameEnergy_ = 0.0;
  frameStart_ = 0;
  std::fill(std::begin(recentEnergies_), std::end(recentEnergies_), 0.0);
  loudestEnergy_ = 0.0;
  lastOnset_ = -kOnsetSpacing;
  std::fill(detectorHistory_.begin(), detectorHistory_.end(), 0.0f);
  resetPhases_ = false;
}

void PhaseVocoderStretcher::Process(const float* const* inputs, int inputFrames,
                                    float* const* outputs, int outputFrames) {
  if (!fft_ || inputFrames < 0 || outputFrames < 0) return;
  const std::int64_t n = inputFrames;
  const std::int64_t m = outputFrames;
  if (n > 0 && m > 0) speed_ = static_cast<double>(n) / static_cast<double>(m);
  const std::int64_t stageSpacing =
      split_ ? std::max<std::int64_t>(1, intervalSamples_ / StageCount()) : intervalSamples_;
  int pushed = 0;
  std::int64_t done = 0;
  while (done < m) {
    if (outputCount_ == nextBoundary_) {
      // The input that has arrived by this moment of the output.
      const auto due = static_cast<int>(done * n / m);
      PushInput(inputs, pushed, due);
      pushed = due;
      OnBoundary();
      nextBoundary_ += intervalSamples_;
    }
    const std::int64_t count =
        std::min({m - done, nextBoundary_ - outputCount_, stageSpacing});
    Emit(outputs, static_cast<int>(done), static_cast<int>(count));
    done += count;
    if (split_ && blockPending_) {
      const std::int64_t elapsed = outputCount_ - blockStart_;
      RunStagesUpTo(static_cast<int>(elapsed * StageCount() / intervalSamples_));
    }
  }
  PushInput(inputs, pushed, inputFrames);
}

void PhaseVocoderStretcher::PushInput(const float* const* inputs, int from, int to) {
  if (to <= from) return;
  const std::size_t ringSize = inputMask_ + 1;
  for (int i = from; i < to; ++i) {
    const std::int64_t position = inputCount_ + (i - from);
    const auto slot = static_cast<std::size_t>(position) & inputMask_;
    double energy = 0.0;
    float peak = 0.0f;
    for (int channel = 0; channel < channels_; ++channel) {
      const float* input = inputs != nullptr ? inputs[channel] : nullptr;
      const float value = input != nullptr ? input[i] : 0.0f;
      inputRing_[static_cast<std::size_t>(channel) * ringSize + slot] = value;
      energy += static_cast<double>(value) * value;
      peak = std::max(peak, std::abs(value));
    }
    DetectOnsets(position, static_cast<float>(energy), peak);
  }
  inputCount_ += to - from;
}

void PhaseVocoderStretcher::DetectOnsets(std::int64_t position, float energy, float peak) {
  const auto offset = static_cast<std::size_t>(position - frameStart_);
  frameEnergy_ += energy;
  detectorHistory_[static_cast<std::size_t>(kDetectorFrame) + offset] = peak;
  if (position + 1 < frameStart_ + kDetectorFrame) return;
  const double frameEnergy = frameEnergy_ / static_cast<double>(kDetectorFrame);
  const double before = *std::max_element(std::begin(recentEnergies_), std::end(recentEnergies_));
  loudestEnergy_ = std::max(frameEnergy, loudestEnergy_ * kLoudestDecay);
  if (frameEnergy > kOnsetRise * before && frameEnergy > kOnsetFloor * loudestEnergy_ &&
      frameEnergy > kSilentEnergy && frameStart_ - lastOnset_ >= kOnsetSpacing) {
    const float framePeak = *std::max_element(detectorHistory_.begin() + kDetectorFrame, detectorHistory_.end());
    std::int64_t at = 0;
    while (detectorHistory_[static_cast<std::size_t>(at)] < kOnsetPeakShare * framePeak) ++at;
    lastOnset_ = frameStart_ - kDetectorFrame + at;
    onsets_[onsetCount_++ % kOnsetSlots] = lastOnset_;
  }
  std::move(std::begin(recentEnergies_) + 1, std::end(recentEnergies_), std::begin(recentEnergies_));
  recentEnergies_[std::size(recentEnergies_) - 1] = frameEnergy;
  std::copy(detectorHistory_.begin() + kDetectorFrame, detectorHistory_.end(), detectorHistory_.begin());
  frameEnergy_ = 0.0;
  frameStart_ += kDetectorFrame;
}

std::int64_t PhaseVocoderStretcher::OnsetShift() {
  resetPhases_ = false;
  if (speed_ == 1.0) return 0;
  const std::int64_t first = inputCount_ - lookahead_ - blockSamples_;
  const double block = blockSamples_;
  const double half = 0.5 * block;
  const double slope = 1.0 - 1.0 / speed_;
  // Every block that holds the onset where it usually is, or would hold it
  // once moved, is moved: one that held it only once moved would otherwise
  // lay the first moments after the onset before it, or the last ones
  // before it after it. The onset that would land earliest decides: every
  // other one then lands late rather than early.
  double shift = 0.0;
  bool found = false;
  for (std::size_t i = 0; i < std::min(onsetCount_, kOnsetSlots); ++i) {
    const auto offset = static_cast<double>(onsets_[i] - first);
    const double offBy = (offset - half) * slope;
    const double movedOffset = offset - offBy;
    if ((offset < 0.0 || offset >= block) && (movedOffset < 0.0 || movedOffset >= block)) continue;
    if (!found || offBy < shift) shift = offBy;
    found = true;
  }
  if (!found) return 0;
  const auto kept = static_cast<std::int64_t>(inputMask_ + 1) - blockSamples_ - lookahead_ - 1;
  const std::int64_t moved = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::llround(shift)),
                                                      -std::min<std::int64_t>(blockSamples_ / 2, kept), lookahead_);
  resetPhases_ = true;
  return moved;
}

void PhaseVocoderStretcher::Emit(float* const* outputs, int offset, int count) {
  const std::size_t ringSize = outputMask_ + 1;
  for (int channel = 0; channel < channels_; ++channel) {
    float* ring = outputRing_.data() + static_cast<std::size_t>(channel) * ringSize;
    float* output = outputs != nullptr ? outputs[channel] : nullptr;
    for (int i = 0; i < count; ++i) {
      const auto position = static_cast<std::size_t>(outputCount_ + i) & outputMask_;
      if (output != nullptr) output[offset + i] = ring[position];
      ring[position] = 0.0f;
    }
  }
  outputCount_ += count;
}

void PhaseVocoderStretcher::OnBoundary() {
  if (blockPending_) RunStagesUpTo(StageCount());
  // Capture the block of input now (moved for an onset): the stages may run
  // later, after more input has arrived.
  const std::int64_t end = inputCount_ - lookahead_ + OnsetShift();
  const auto block = static_cast<std::size_t>(blockSamples_);
  const std::size_t ringSize = inputMask_ + 1;
  for (int channel = 0; channel < channels_; ++channel) {
    const float* ring = inputRing_.data() + static_cast<std::size_t>(channel) * ringSize;
    float* frame = frames_.data() + static_cast<std::size_t>(channel) * block;
    const std::int64_t first = end - blockSamples_;
    for (std::size_t i = 0; i < block; ++i) {
      const std::int64_t position = first + static_cast<std::int64_t>(i);
      frame[i] = position < 0 ? 0.0f : ring[static_cast<std::size_t>(position) & inputMask_];
    }
  }
  blockAnalysisEnd_ = end;
  blockStart_ = outputCount_;
  blockPlacement_ = outputCount_ + (split_ ? intervalSamples_ : 0);
  blockPending_ = true;
  stagesDone_ = 0;
  if (!split_) RunStagesUpTo(StageCount());
}

void PhaseVocoderStretcher::RunStagesUpTo(int stagesDue) {
  const int last = std::min(stagesDue, StageCount());
  while (stagesDone_ < last) RunStage(stagesDone_++);
  if (stagesDone_ == StageCount()) blockPending_ = false;
}

void PhaseVocoderStretcher::RunStage(int stage) {
  if (stage < channels_) {
    AnalyseChannel(stage);
  } else if (stage == channels_) {
    TransformSpectrum();
  } else {
    SynthesiseChannel(stage - channels_ - 1);
  }
}

void PhaseVocoderStretcher::AnalyseChannel(int channel) {
  const auto block = static_cast<std::size_t>(blockSamples_);
  const std::size_t centre = block / 2;
  const float* frame = frames_.data() + static_cast<std::size_t>(channel) * block;
  std::fill(timeBuffer_.begin(), timeBuffer_.end(), 0.0f);
  // Rotate the window's centre to index 0 (zero-phase windowing).
  for (std::size_t i = 0; i < block; ++i) {
    timeBuffer_[(i + fftSize_ - centre) % fftSize_] = frame[i] * analysisWindow_[i];
  }
  fft_->Forward(timeBuffer_.data(), spectra_.data() + static_cast<std::size_t>(channel) * bins_);
}

void PhaseVocoderStretcher::SynthesiseChannel(int channel) {
  const auto block = static_cast<std::size_t>(blockSamples_);
  const std::size_t centre = block / 2;
  fft_->Inverse(shifted_.data() + static_cast<std::size_t>(channel) * bins_, timeBuffer_.data());
  const std::size_t ringSize = outputMask_ + 1;
  float* ring = outputRing_.data() + static_cast<std::size_t>(channel) * ringSize;
  for (std::size_t i = 0; i < block; ++i) {
    const auto position =
        static_cast<std::size_t>(blockPlacement_ + static_cast<std::int64_t>(i)) & outputMask_;
    ring[position] += timeBuffer_[(i + fftSize_ - centre) % fftSize_] * synthesisWindow_[i];
  }
}

void PhaseVocoderStretcher::FindPeaks() {
  float strongest = 0.0f;
  for (std::size_t k = 0; k < bins_; ++k) strongest = std::max(strongest, magnitude_[k]);
  peaks_.clear();
  regionStarts_.clear();
  if (strongest <= 0.0f) return;
  const float floor = strongest * kPeakFloor;
  const auto last = static_cast<int>(bins_) - 1;
  // A peak must top the bins of a whole main lobe on each side: the window's
  // side lobes are not partials of their own, they travel with the partial.
  const int lobe = std::max(2, static_cast<int>(std::lround(
                                   1.5 * static_cast<double>(fftSize_) / blockSamples_)));
  for (int k = 1; k < last; ++k) {
    const float value = magnitude_[static_cast<std::size_t>(k)];
    if (value < floor || value <= magnitude_[static_cast<std::size_t>(k - 1)]) continue;
    bool highest = true;
    for (int j = std::max(0, k - lobe); j <= std::min(last, k + lobe) && highest; ++j) {
      highest = j == k || (j < k ? magnitude_[static_cast<std::size_t>(j)] < value
                                 : magnitude_[static_cast<std::size_t>(j)] <= value);
    }
    if (highest) peaks_.push_back(k);
  }
  if (peaks_.empty()) return;
  // Each region runs from the magnitude minimum before its peak to the one
  // after it; the first starts at DC, the last ends at Nyquist.
  regionStarts_.push_back(0);
  for (std::size_t p = 1; p < peaks_.size(); ++p) {
    int lowest = peaks_[p - 1] + 1;
    for (int k = lowest; k < peaks_[p]; ++k) {
      if (magnitude_[static_cast<std::size_t>(k)] < magnitude_[static_cast<std::size_t>(lowest)]) {
        lowest = k;
      }
    }
    regionStarts_.push_back(lowest);
  }
  regionStarts_.push_back(static_cast<int>(bins_));
}

double PhaseVocoderStretcher::PeakFrequency(int peak, std::int64_t analysisHop) const {
  const auto k = static_cast<std::size_t>(peak);
  // Coarse: parabola through the log magnitudes around the peak.
  const double before = std::log(static_cast<double>(magnitude_[k - 1]) + 1e-30);
  const double at = std::log(static_cast<double>(magnitude_[k]) + 1e-30);
  const double after = std::log(static_cast<double>(magnitude_[k + 1]) + 1e-30);
  const double curvature = before - 2.0 * at + after;
  const double offset = curvature < 0.0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5)
                                        : 0.0;
  const double binWidth = kTwoPi / static_cast<double>(fftSize_);
  const double coarse = (static_cast<double>(peak) + offset) * binWidth;
  if (!hasPrevious_ || analysisHop <= 0) return coarse;
  // Fine: the phase advance since the last block, unwrapped around the coarse
  // estimate. Exact for steady partials, and valid for any hop because the
  // coarse estimate is far better than half the unwrapping ambiguity.
  const auto hop = static_cast<double>(analysisHop);
  const double deviation =
      PrincipalArgument(static_cast<double>(phase_[k]) - previousPhase_[k] - coarse * hop) / hop;
  return std::abs(deviation) < binWidth ? coarse + deviation : coarse;
}

double PhaseVocoderStretcher::MapFrequency(double radiansPerSample) const {
  if (tonalityLimit_ > 0.0 && radiansPerSample > tonalityLimit_) {
    return tonalityLimit_ * transposeFactor_ + (radiansPerSample - tonalityLimit_);
  }
  return radiansPerSample * transposeFactor_;
}

void PhaseVocoderStretcher::TransformSpectrum() {
  const auto channelCount = static_cast<std::size_t>(channels_);
  for (std::size_t k = 0; k < bins_; ++k) {
    Complex sum{};
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
      sum += spectra_[channel * bins_ + k];
    }
    magnitude_[k] = std::hypot(sum.real(), sum.imag());
    phase_[k] = std::atan2(sum.imag(), sum.real());
  }
  std::fill(shifted_.begin(), shifted_.end(), Complex{});
  std::fill(synthesisPhase_.begin(), synthesisPhase_.end(), 0.0f);
  std::fill(outputMagnitude_.begin(), outputMagnitude_.end(), 0.0f);
  FindPeaks();

  const std::int64_t analysisHop = blockAnalysisEnd_ - previousAnalysisEnd_;
  const bool transparent = analysisHop == intervalSamples_ && transposeFactor_ == 1.0;
  const double binsPerRadian = static_cast<double>(fftSize_) / kTwoPi;
  const auto lastBin = static_cast<std::int64_t>(bins_) - 1;
  for (std::size_t p = 0; p < peaks_.size(); ++p) {
    const int peak = peaks_[p];
    const auto peakBin = static_cast<std::size_t>(peak);
    const double target = MapFrequency(PeakFrequency(peak, analysisHop));
    // Untransposed, a partial stays in its bins: an estimate that strays past
    // half a bin must not move the region (and smear what it holds).
    const auto shift =
        transposeFactor_ == 1.0 ? std::int64_t{0} : static_cast<std::int64_t>(std::lround(target * binsPerRadian - peak));
    const std::int64_t outputPeak = peak + shift;
    if (outputPeak < 0 || outputPeak > lastBin) continue;
    const auto outputPeakBin = static_cast<std::size_t>(outputPeak);
    // Continue the partial's synthesis phase by one interval at its new
    // frequency; a partial with nothing before it starts from its own phase.
    double peakPhase = phase_[peakBin];
    if (hasPrevious_ &&
        previousOutputMagnitude_[outputPeakBin] > kOnsetRatio * magnitude_[peakBin]) {
      peakPhase = previousSynthesisPhase_[outputPeakBin] + target * intervalSamples_;
    }
    double rotation = PrincipalArgument(peakPhase - phase_[peakBin]);
    // At unchanged speed and pitch the analysis phases are the right ones:
    // let any offset picked up earlier fade out instead of jumping, so the
    // stretcher becomes transparent without a click.
    if (transparent) rotation *= kRotationDecay;
    if (resetPhases_) rotation = 0.0;
    const Complex turn(static_cast<float>(std::cos(rotation)),
                       static_cast<float>(std::sin(rotation)));
    for (int k = regionStarts_[p]; k < regionStarts_[p + 1]; ++k) {
      const std::int64_t destination = k + shift;
      if (destination < 0 || destination > lastBin) continue;
      const auto from = static_cast<std::size_t>(k);
      const auto to = static_cast<std::size_t>(destination);
      for (std::size_t channel = 0; channel < channelCount; ++channel) {
        const Complex value = spectra_[channel * bins_ + from];
        const Complex turned(value.real() * turn.real() - value.imag() * turn.imag(),
                             value.real() * turn.imag() + value.imag() * turn.real());
        shifted_[channel * bins_ + to] += turned;
      }
      if (magnitude_[from] >= outputMagnitude_[to]) {
        synthesisPhase_[to] = static_cast<float>(PrincipalArgument(phase_[from] + rotation));
      }
      outputMagnitude_[to] += magnitude_[from];
    }
  }
  previousPhase_.swap(phase_);
  previousSynthesisPhase_.swap(synthesisPhase_);
  previousOutputMagnitude_.swap(outputMagnitude_);
  previousAnalysisEnd_ = blockAnalysisEnd_;
  hasPrevious_ = true;
}

}  // namespace harkwell::audio
