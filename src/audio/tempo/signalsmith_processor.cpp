// SignalsmithProcessor: pull 1024 source frames, stretch them into what the
// source read so far owes at its speeds (about n / speed), queue the result;
// prime the stretcher's latency on open and after every seek, and drain it at
// the end.

#include "audio/tempo/signalsmith_processor.h"

#include <algorithm>
#include <cmath>

namespace harkwell::audio {
namespace {

// Block (analysis window) and interval lengths in seconds: at 48000 Hz the default gives 5760 and
// 1440 samples, the cheap preset 4800 and 1920 with split computation.
constexpr double kDefaultBlockSeconds = 0.12;
constexpr double kDefaultIntervalSeconds = 0.03;
constexpr double kCheapBlockSeconds = 0.10;
constexpr double kCheapIntervalSeconds = 0.04;

}  // namespace

SignalsmithProcessor::SignalsmithProcessor(const SignalsmithSettings& settings)
    : settings_(settings) {}

SignalsmithProcessor::~SignalsmithProcessor() { CloseFromDestructor(); }

// Rounds inputFrames / speed to the nearest frame, never below 1: 1024 frames at speed 1.5 give
// 682.67, rounded to 683.
std::size_t SignalsmithProcessor::OutputFramesFor(std::size_t inputFrames, double speed) {
  const auto frames = static_cast<std::size_t>(static_cast<double>(inputFrames) / speed + 0.5);
  return std::max<std::size_t>(frames, 1);
}

// Tempo is a percent offset from normal speed, multiplied by the rate factor: tempo 20 at rate 1
// gives 1.2, then clamped to the supported range.
double SignalsmithProcessor::SpeedLocked() const {
  const double speed = (static_cast<double>(tempoPercent_) + 100.0) / 100.0 * rateFactor_;
  return std::clamp(speed, kMinimumSpeed, kMaximumSpeed);
}

// Prime reads the stretcher latencies and the sized buffers, so configuring and allocating must
// come before it.
bool SignalsmithProcessor::OpenAlgorithm(DecodingStream& source, StreamFormat format) {
  sampleRate_ = format.sampleRate;
  channels_ = format.channels;
  const bool cheaper = settings_.preset == 1;
  const double blockSeconds = cheaper ? kCheapBlockSeconds : kDefaultBlockSeconds;
  const double intervalSeconds = cheaper ? kCheapIntervalSeconds : kDefaultIntervalSeconds;
  stretcher_.Configure(channels_, static_cast<int>(sampleRate_ * blockSeconds),
                       static_cast<int>(sampleRate_ * intervalSeconds), cheaper);
  ApplyTransposition();
  stretcher_.Reset();

  // Room for a priming pass at the slowest speed, which is the largest call.
  const auto channels = static_cast<std::size_t>(channels_);
  const auto latency =
      static_cast<std::size_t>(stretcher_.InputLatency() + stretcher_.OutputLatency());
  const auto latencyFrames = static_cast<double>(latency);
  // Large enough for a normal pull or for latency * kMaximumSpeed frames; Prime still clamps its
  // read to this.
  inputCapacity_ =
      std::max(kPullFrames, static_cast<std::size_t>(latencyFrames * kMaximumSpeed) + 1);
  // Produce pulls only when the queue is empty, and the queue holds outputCapacity_ frames, so
  // every RunStretcher result fits whole.
  outputCapacity_ = std::max(OutputFramesFor(kPullFrames, kMinimumSpeed),
                             static_cast<std::size_t>(latencyFrames / kMinimumSpeed) + 1);
  sourceBlock_.assign(inputCapacity_ * channels, 0.0f);
  channelInput_.assign(inputCapacity_ * channels, 0.0f);
  channelOutput_.assign(outputCapacity_ * channels, 0.0f);
  interleavedOutput_.assign(outputCapacity_ * channels, 0.0f);
  inputPointers_.resize(channels);
  outputPointers_.resize(channels);
  for (std::size_t channel = 0; channel < channels; ++channel) {
    // Each channel is a fixed-stride slice of one planar buffer; these pointer arrays are what the
    // stretcher's Process takes.
    inputPointers_[channel] = channelInput_.data() + channel * inputCapacity_;
    outputPointers_[channel] = channelOutput_.data() + channel * outputCapacity_;
  }
  queue_.Reserve(outputCapacity_ * channels);
  Prime(source);
  return true;
}

// Swapping with empty vectors frees the memory, which clear would keep.
void SignalsmithProcessor::CloseAlgorithm() {
  std::vector<float>().swap(sourceBlock_);
  std::vector<float>().swap(channelInput_);
  std::vector<float>().swap(channelOutput_);
  std::vector<float>().swap(interleavedOutput_);
  inputPointers_.clear();
  outputPointers_.clear();
  queue_.Release();
}

// Converts the limit from Hz to a fraction of the sample rate: 8000 Hz at 48000 Hz gives about
// 0.167; 0 turns it off.
void SignalsmithProcessor::ApplyTransposition() {
  const double limit =
      settings_.tonalityLimitHz > 0 && sampleRate_ > 0
          ? static_cast<double>(settings_.tonalityLimitHz) / sampleRate_
          : 0.0;
  stretcher_.SetTransposeSemitones(pitchSemitones_, limit);
}

void SignalsmithProcessor::ApplyParameters() {
  // Tempo and rate are read by the next pull.
  ApplyTransposition();
}

void SignalsmithProcessor::RestartAlgorithm(DecodingStream& source) {
  stretcher_.Reset();
  ApplyTransposition();
  Prime(source);
}

// Fills the stretcher's latency with real source frames and discards its output (null outputs), so
// the first queued frame lines up with the start of the source read.
void SignalsmithProcessor::Prime(DecodingStream& source) {
  queue_.Clear();
  owedOutputFrames_ = 0.0;
  emittedOutputFrames_ = 0.0;
  sourceEnded_ = false;
  ended_ = false;
  // At speed s the stretcher holds its input latency of input frames plus its
  // output latency of output frames; fill both with real source frames.
  const double speed = SpeedLocked();
  // With latencies 3000 and 2880 at speed 2, this reads 3000 + 5760 = 8760 frames.
  const auto inputFrames = std::min(
      inputCapacity_, static_cast<std::size_t>(std::lround(
                          stretcher_.InputLatency() + stretcher_.OutputLatency() * speed)));
  const std::size_t outputFrames =
      std::min(outputCapacity_, OutputFramesFor(inputFrames, speed));
  const std::size_t read = ReadDeinterleaved(source, inputFrames);
  // A source shorter than the latency: the rest is silence.
  for (std::size_t channel = 0; channel < static_cast<std::size_t>(channels_); ++channel) {
    std::fill(channelInput_.begin() + static_cast<std::ptrdiff_t>(channel * inputCapacity_ + read),
              channelInput_.begin() +
                  static_cast<std::ptrdiff_t>(channel * inputCapacity_ + inputFrames),
              0.0f);
  }
  // A short read sends the next PullStep straight to the tail.
  if (read < inputFrames) sourceEnded_ = true;
  stretcher_.Process(inputPointers_.data(), static_cast<int>(inputFrames), nullptr,
                     static_cast<int>(outputFrames));
  // Only frames actually read are owed; primingOwed_ holds them back from the pulls so the tail
  // pays them out after the source ends.
  owedOutputFrames_ = static_cast<double>(read) / speed;
  primingOwed_ = owedOutputFrames_;
}

// Deinterleaves into the start of each channel's slice; a request of at most kPullFrames stops
// after a single read even if it came back short.
std::size_t SignalsmithProcessor::ReadDeinterleaved(DecodingStream& source, std::size_t frames) {
  const auto channels = static_cast<std::size_t>(channels_);
  std::size_t total = 0;
  // One read per pull; a priming pass may need a few.
  while (total < frames) {
    const std::size_t read = source.Read(sourceBlock_.data() + total * channels, frames - total);
    if (read == 0) break;
    total += read;
    if (frames <= kPullFrames) break;
  }
  for (std::size_t channel = 0; channel < channels; ++channel) {
    float* input = channelInput_.data() + channel * inputCapacity_;
    for (std::size_t frame = 0; frame < total; ++frame) {
      input[frame] = sourceBlock_[frame * channels + channel];
    }
  }
  return total;
}

void SignalsmithProcessor::RunStretcher(const float* const* inputs, std::size_t inputFrames,
                                        std::size_t outputFrames) {
  stretcher_.Process(inputs, static_cast<int>(inputFrames), outputPointers_.data(),
                     static_cast<int>(outputFrames));
  const auto channels = static_cast<std::size_t>(channels_);
  for (std::size_t channel = 0; channel < channels; ++channel) {
    const float* output = outputPointers_[channel];
    for (std::size_t frame = 0; frame < outputFrames; ++frame) {
      interleavedOutput_[frame * channels + channel] = output[frame];
    }
  }
  queue_.Push(interleavedOutput_.data(), outputFrames * channels);
  emittedOutputFrames_ += static_cast<double>(outputFrames);
}

bool SignalsmithProcessor::PullStep(DecodingStream& source) {
  if (sourceEnded_) return PullTail();
  const std::size_t read = ReadDeinterleaved(source, kPullFrames);
  if (read == 0) {
    // Returning false makes Produce return what it has so far without marking the end.
    if (!source.Ended()) return false;  // nothing new from a network source yet
    sourceEnded_ = true;
    return PullTail();
  }
  const double speed = SpeedLocked();
  owedOutputFrames_ += static_cast<double>(read) / speed;
  // Rounded on the running totals, not per pull: the length stays exact to a
  // frame however many pulls it takes.
  // What priming read is paid back by the tail, after the source's end.
  const double owed = std::round(owedOutputFrames_ - primingOwed_ - emittedOutputFrames_);
  // At least one frame per call, at most what the output buffers and queue hold.
  const auto frames = static_cast<std::size_t>(std::clamp(owed, 1.0, static_cast<double>(outputCapacity_)));
  RunStretcher(inputPointers_.data(), read, frames);
  return true;
}

// Pays out whatever is still owed, priming included, feeding silence (null inputs) in chunks no
// bigger than one pull's output: 5880 owed at speed 1 come as five 1024-frame chunks and one of
// 760. Returns false once less than one frame is owed.
bool SignalsmithProcessor::PullTail() {
  const double owed = std::round(owedOutputFrames_ - emittedOutputFrames_);
  if (owed < 1.0) return false;
  const double speed = SpeedLocked();
  const auto outputFrames = static_cast<std::size_t>(
      std::min(owed, static_cast<double>(OutputFramesFor(kPullFrames, speed))));
  const auto inputFrames = std::min(
      inputCapacity_, static_cast<std::size_t>(std::lround(static_cast<double>(outputFrames) * speed)));
  RunStretcher(nullptr, inputFrames, outputFrames);
  return true;
}

// Drains the queue first and pulls only when it is empty; the end is reported only once the source
// ended, the queue is empty and the request could not be filled.
std::size_t SignalsmithProcessor::Produce(DecodingStream& source, float* interleaved,
                                          std::size_t frames) {
  if (ended_ || channels_ <= 0) return 0;
  const auto channels = static_cast<std::size_t>(channels_);
  std::size_t delivered = 0;
  while (delivered < frames) {
    if (queue_.Size() > 0) {
      // The queue counts samples, so dividing by channels turns them back into frames.
      delivered += queue_.Pop(interleaved + delivered * channels,
                              (frames - delivered) * channels) / channels;
      continue;
    }
    if (!PullStep(source)) break;
  }
  ended_ = sourceEnded_ && queue_.Size() == 0 && delivered < frames;
  return delivered;
}

}  // namespace harkwell::audio
