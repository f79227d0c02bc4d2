// SpeedyProcessor: reads the source 2048 frames per pull, runs each channel
// through its own sonic stream and keeps the channels in step by only ever
// taking as many frames as every stream has ready.

#include "audio/tempo/speedy_processor.h"

#include <sonic.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace harkwell::audio {
namespace {

constexpr std::size_t kReadOutFrames = 4096;
// One pull at the slowest speed plus what sonic may still hold.
constexpr std::size_t kQueueFrames = 32768;

}  // namespace

SpeedyProcessor::SpeedyProcessor(const SpeedySettings& settings)
    : nonlinear_(settings.nonlinearSpeedup) {}

SpeedyProcessor::~SpeedyProcessor() { CloseFromDestructor(); }

bool SpeedyProcessor::OpenAlgorithm(DecodingStream& /*source*/, StreamFormat format) {
  sampleRate_ = format.sampleRate;
  channels_ = format.channels;
  if (!CreateStreams()) return false;
  const auto channels = static_cast<std::size_t>(channels_);
  sourceBlock_.assign(kPullFrames * channels, 0.0f);
  channelBlock_.assign(kPullFrames, 0.0f);
  channelScratch_.assign(kReadOutFrames * channels, 0.0f);
  interleavedScratch_.assign(kReadOutFrames * channels, 0.0f);
  queue_.Reserve(kQueueFrames * channels);
  speedup_.Reset(sampleRate_);
  owedOutputFrames_ = 0.0;
  emittedOutputFrames_ = 0.0;
  streamsHoldAudio_ = false;
  sourceEnded_ = false;
  ended_ = false;
  return true;
}

bool SpeedyProcessor::CreateStreams() {
  for (int channel = 0; channel < channels_; ++channel) {
    sonicStream stream = sonicCreateStream(sampleRate_, 1);
    if (stream == nullptr) {
      DestroyStreams();
      return false;
    }
    streams_.push_back(stream);
  }
  return true;
}

void SpeedyProcessor::DestroyStreams() {
  for (sonicStream stream : streams_) sonicDestroyStream(stream);
  streams_.clear();
}

void SpeedyProcessor::CloseAlgorithm() {
  DestroyStreams();
  std::vector<float>().swap(sourceBlock_);
  std::vector<float>().swap(channelBlock_);
  std::vector<float>().swap(channelScratch_);
  std::vector<float>().swap(interleavedScratch_);
  queue_.Release();
}

double SpeedyProcessor::RequestedSpeed() const {
  const double speed = (static_cast<double>(tempoPercent_) + 100.0) / 100.0 * rateFactor_;
  return std::clamp(speed, kMinimumSpeed, kMaximumSpeed);
}

double SpeedyProcessor::SpeedLocked() const {
  const double recent = speedup_.RecentSpeed();
  return nonlinear_ && recent > 0.0 ? recent : RequestedSpeed();
}

void SpeedyProcessor::SetStreamSpeed(double speed) {
  for (sonicStream stream : streams_) sonicSetSpeed(stream, static_cast<float>(speed));
}

void SpeedyProcessor::ApplyParameters() {
  const auto pitchFactor = static_cast<float>(std::pow(2.0, pitchSemitones_ / 12.0));
  if (streamsHoldAudio_ && !streams_.empty() && sonicGetPitch(streams_[0]) != pitchFactor) {
    // The packaged sonic's resampler keeps positions computed for the old
    // pitch and aborts when the pitch changes under buffered audio. Flush
    // what the streams hold into the queue and go on with fresh streams.
    for (sonicStream stream : streams_) sonicFlushStream(stream);
    MoveOutputToQueue();
    DestroyStreams();
    CreateStreams();
    streamsHoldAudio_ = false;
  }
  for (sonicStream stream : streams_) sonicSetPitch(stream, pitchFactor);
  SetStreamSpeed(RequestedSpeed());
}

void SpeedyProcessor::RestartAlgorithm(DecodingStream& /*source*/) {
  // The packaged sonic has no reset: new streams drop everything buffered.
  DestroyStreams();
  CreateStreams();
  streamsHoldAudio_ = false;
  queue_.Clear();
  speedup_.Reset(sampleRate_);
  owedOutputFrames_ = 0.0;
  emittedOutputFrames_ = 0.0;
  sourceEnded_ = false;
  ended_ = false;
}

std::size_t SpeedyProcessor::Produce(DecodingStream& source, float* interleaved,
                                     std::size_t frames) {
  if (streams_.size() != static_cast<std::size_t>(channels_) || ended_) return 0;
  const auto channels = static_cast<std::size_t>(channels_);
  std::size_t delivered = 0;
  while (delivered < frames) {
    if (queue_.Size() > 0) {
      delivered += queue_.Pop(interleaved + delivered * channels,
                              (frames - delivered) * channels) / channels;
      continue;
    }
    if (!PullStep(source)) break;
  }
  ended_ = sourceEnded_ && queue_.Size() == 0 && delivered < frames;
  return delivered;
}

bool SpeedyProcessor::PullStep(DecodingStream& source) {
  if (MoveOutputToQueue() > 0) return true;
  if (sourceEnded_) return false;
  const std::size_t read = source.Read(sourceBlock_.data(), kPullFrames);
  if (read == 0) {
    if (!source.Ended()) return false;  // nothing new from a network source yet
    sourceEnded_ = true;
    for (sonicStream stream : streams_) sonicFlushStream(stream);
    return MoveOutputToQueue() > 0;
  }
  double speed = RequestedSpeed();
  if (nonlinear_) {
    speed = speedup_.SpeedFor(sourceBlock_.data(), read, channels_, speed, kMaximumSpeed);
    SetStreamSpeed(speed);
  }
  owedOutputFrames_ += static_cast<double>(read) / speed;
  const auto channels = static_cast<std::size_t>(channels_);
  for (std::size_t channel = 0; channel < channels; ++channel) {
    for (std::size_t frame = 0; frame < read; ++frame) {
      channelBlock_[frame] = sourceBlock_[frame * channels + channel];
    }
    sonicWriteFloatToStream(streams_[channel], channelBlock_.data(), static_cast<int>(read));
  }
  streamsHoldAudio_ = true;
  MoveOutputToQueue();
  return true;
}

std::size_t SpeedyProcessor::MoveOutputToQueue() {
  const auto channels = static_cast<std::size_t>(channels_);
  std::size_t moved = 0;
  for (;;) {
    // Streams of different content may run a few pitch periods apart; take
    // only what all have, except for the final tail, where the short ones are
    // padded with silence.
    int ready = sourceEnded_ ? 0 : sonicSamplesAvailable(streams_[0]);
    for (sonicStream stream : streams_) {
      const int available = sonicSamplesAvailable(stream);
      ready = sourceEnded_ ? std::max(ready, available) : std::min(ready, available);
    }
    std::size_t take = std::min({static_cast<std::size_t>(std::max(ready, 0)), kReadOutFrames,
                                 queue_.Free() / channels});
    if (sourceEnded_) {
      const double owed = std::max(0.0, std::round(owedOutputFrames_ - emittedOutputFrames_));
      take = std::min(take, static_cast<std::size_t>(owed));
    }
    if (take == 0) break;
    for (std::size_t channel = 0; channel < channels; ++channel) {
      float* scratch = channelScratch_.data() + channel * kReadOutFrames;
      const int got = sonicReadFloatFromStream(streams_[channel], scratch, static_cast<int>(take));
      const auto gotFrames = static_cast<std::size_t>(std::max(got, 0));
      std::fill(scratch + gotFrames, scratch + take, 0.0f);
      for (std::size_t frame = 0; frame < take; ++frame) {
        interleavedScratch_[frame * channels + channel] = scratch[frame];
      }
    }
    queue_.Push(interleavedScratch_.data(), take * channels);
    emittedOutputFrames_ += static_cast<double>(take);
    moved += take;
  }
  return moved;
}

}  // namespace harkwell::audio
