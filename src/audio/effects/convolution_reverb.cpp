// Convolution reverb: impulse response handling on the UI thread (splitting,
// resampling, partition spectra) and the block loop on the audio thread.
#include "audio/effects/convolution_reverb.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp/partitioned_convolver.h"
#include "audio/dsp/real_fft.h"
#include "audio/dsp/signal_resampler.h"

namespace harkwell::audio {

// Everything built for one response at one stream rate.
struct ConvolutionReverb::Engine {
  explicit Engine(std::size_t partitions)
      : fft(2 * kBlockFrames), left(fft, partitions), right(fft, partitions) {}

  void ProcessBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight) {
    left.PushBlock(inLeft);
    right.PushBlock(inRight);
    left.Filter(leftFilter, outLeft);
    right.Filter(rightFilter, outRight);
  }

  void Clear() {
    left.Clear();
    right.Clear();
  }

  RealFft fft;
  PartitionedFilter leftFilter;
  PartitionedFilter rightFilter;
  ConvolutionInput left;
  ConvolutionInput right;
};

ConvolutionReverb::ConvolutionReverb()
    : inputLeft_(kBlockFrames),
      inputRight_(kBlockFrames),
      wetLeft_(kBlockFrames),
      wetRight_(kBlockFrames),
      fadeLeft_(kBlockFrames),
      fadeRight_(kBlockFrames) {}

ConvolutionReverb::~ConvolutionReverb() = default;

bool ConvolutionReverb::LoadImpulseResponse(const float* interleaved, std::size_t frameCount,
                                            int channels, int sampleRateHz) {
  if (interleaved == nullptr || frameCount == 0 || channels < 1 || sampleRateHz <= 0) return false;
  const auto channelCount = static_cast<std::size_t>(channels);
  if (frameCount > kMaxImpulseBytes / sizeof(float) / channelCount) return false;
  auto response = std::make_shared<Response>();
  response->left.resize(frameCount);
  response->right.resize(frameCount);
  const std::size_t rightChannel = channelCount == 1 ? 0 : 1;
  for (std::size_t i = 0; i < frameCount; ++i) {
    const float leftSample = interleaved[i * channelCount];
    const float rightSample = interleaved[i * channelCount + rightChannel];
    // A response with NaN or infinite samples would poison the stream.
    if (!std::isfinite(leftSample) || !std::isfinite(rightSample)) return false;
    response->left[i] = leftSample;
    response->right[i] = rightSample;
  }
  response->frames = frameCount;
  response->channels = channels;
  response->sampleRateHz = sampleRateHz;
  response_ = response;
  Publish(BuildEngine(*response_, streamRateHz_));
  return true;
}

bool ConvolutionReverb::IsLoaded() const { return response_ != nullptr; }
std::size_t ConvolutionReverb::ImpulseFrames() const { return response_ ? response_->frames : 0; }
int ConvolutionReverb::ImpulseChannels() const { return response_ ? response_->channels : 0; }
int ConvolutionReverb::ImpulseSampleRate() const {
  return response_ ? response_->sampleRateHz : 0;
}

bool ConvolutionReverb::Prepare(int sampleRateHz, int channels) {
  if (sampleRateHz < 1000 || sampleRateHz > 768000 || channels < 1) return false;
  const bool rateChanged = sampleRateHz != streamRateHz_;
  streamRateHz_ = sampleRateHz;
  if (!response_) return true;
  bool haveEngine = false;
  {
    std::lock_guard lock(engineMutex_);
    haveEngine = active_ != nullptr;
  }
  if (rateChanged || !haveEngine) {
    Publish(BuildEngine(*response_, streamRateHz_));
  } else {
    Reset();
  }
  return true;
}

void ConvolutionReverb::Reset() {
  std::unique_ptr<Engine> replaced;
  std::lock_guard lock(engineMutex_);
  if (active_) active_->Clear();
  replaced = std::move(fading_);
  fadePending_ = false;
  blockPosition_ = 0;
  snapGains_ = true;
  std::fill(inputLeft_.begin(), inputLeft_.end(), 0.0f);
  std::fill(inputRight_.begin(), inputRight_.end(), 0.0f);
  std::fill(wetLeft_.begin(), wetLeft_.end(), 0.0f);
  std::fill(wetRight_.begin(), wetRight_.end(), 0.0f);
  // `replaced` is freed after the lock is released (declared before it).
}

void ConvolutionReverb::ReleaseReplaced() {
  std::unique_ptr<Engine> replaced;
  std::lock_guard lock(engineMutex_);
  if (!fadePending_) replaced = std::move(fading_);
}

void ConvolutionReverb::SetParameters(const ConvolutionParameters& parameters) {
  if (!std::isnan(parameters.mixPercent)) {
    mixPercent_.store(std::clamp(parameters.mixPercent, 0.0f, 100.0f), std::memory_order_relaxed);
  }
  if (!std::isnan(parameters.gainDb)) {
    gainDb_.store(std::clamp(parameters.gainDb, -20.0f, 20.0f), std::memory_order_relaxed);
  }
}

ConvolutionParameters ConvolutionReverb::Parameters() const {
  return {mixPercent_.load(std::memory_order_relaxed), gainDb_.load(std::memory_order_relaxed)};
}

std::unique_ptr<ConvolutionReverb::Engine> ConvolutionReverb::BuildEngine(
    const Response& response, int streamRateHz) const {
  std::vector<float> left = response.left;
  std::vector<float> right = response.right;
  if (response.sampleRateHz != streamRateHz) {
    // Played at the stream's spacing, a response recorded at another rate
    // would ring at the wrong pitch and decay at the wrong speed.
    // The taps are scaled by the rate ratio as well so the response keeps its
    // loudness: a one-tap identity response stays an identity.
    left = ResampleSignal(left.data(), left.size(), response.sampleRateHz, streamRateHz);
    right = ResampleSignal(right.data(), right.size(), response.sampleRateHz, streamRateHz);
    const float scale = static_cast<float>(response.sampleRateHz) / static_cast<float>(streamRateHz);
    for (float& tap : left) tap *= scale;
    for (float& tap : right) tap *= scale;
  }
  const std::size_t partitions = (left.size() + kBlockFrames - 1) / kBlockFrames;
  auto engine = std::make_unique<Engine>(partitions);
  engine->leftFilter = PartitionedFilter(engine->fft, left.data(), left.size());
  engine->rightFilter = PartitionedFilter(engine->fft, right.data(), right.size());
  return engine;
}

void ConvolutionReverb::Publish(std::unique_ptr<Engine> engine) {
  std::unique_ptr<Engine> replaced;
  std::lock_guard lock(engineMutex_);
  if (fadePending_) {
    // The response being faded out has not been heard yet: drop it and fade
    // from the one still playing.
    replaced = std::move(engine);
    std::swap(replaced, active_);
  } else {
    replaced = std::move(fading_);
    fading_ = std::move(active_);
    active_ = std::move(engine);
    fadePending_ = fading_ != nullptr;
  }
}

// Called with a full input block: computes the wet output heard during the
// next block. Right after an exchange the old response still runs for this
// one block and the wet output fades from it to the new one.
void ConvolutionReverb::RunBlock() {
  active_->ProcessBlock(inputLeft_.data(), inputRight_.data(), wetLeft_.data(), wetRight_.data());
  if (fadePending_ && fading_) {
    fading_->ProcessBlock(inputLeft_.data(), inputRight_.data(), fadeLeft_.data(), fadeRight_.data());
    const float step = 1.0f / static_cast<float>(kBlockFrames);
    for (std::size_t i = 0; i < kBlockFrames; ++i) {
      const float newShare = static_cast<float>(i) * step;
      wetLeft_[i] = fadeLeft_[i] + (wetLeft_[i] - fadeLeft_[i]) * newShare;
      wetRight_[i] = fadeRight_[i] + (wetRight_[i] - fadeRight_[i]) * newShare;
    }
  }
  fadePending_ = false;
}

void ConvolutionReverb::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels != 2 || frames == 0) return;
  std::unique_lock lock(engineMutex_, std::try_to_lock);
  // Busy only while the UI thread exchanges two pointers: this block stays dry.
  if (!lock.owns_lock() || !active_) return;

  const float wet = mixPercent_.load(std::memory_order_relaxed) / 100.0f;
  const float gain = std::pow(10.0f, gainDb_.load(std::memory_order_relaxed) / 20.0f);
  const float targetWet = wet * gain;
  const float targetDry = 1.0f - wet;
  if (snapGains_) {
    lastWet_ = targetWet;
    lastDry_ = targetDry;
    snapGains_ = false;
  }
  // Parameter changes glide across the block instead of stepping.
  const float wetStep = (targetWet - lastWet_) / static_cast<float>(frames);
  const float dryStep = (targetDry - lastDry_) / static_cast<float>(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const float wetGain = lastWet_ + wetStep * static_cast<float>(i + 1);
    const float dryGain = lastDry_ + dryStep * static_cast<float>(i + 1);
    float* frame = interleaved + 2 * i;
    inputLeft_[blockPosition_] = frame[0];
    inputRight_[blockPosition_] = frame[1];
    frame[0] = wetLeft_[blockPosition_] * wetGain + frame[0] * dryGain;
    frame[1] = wetRight_[blockPosition_] * wetGain + frame[1] * dryGain;
    if (++blockPosition_ == kBlockFrames) {
      RunBlock();
      blockPosition_ = 0;
    }
  }
  lastWet_ = targetWet;
  lastDry_ = targetDry;
}

}  // namespace harkwell::audio
