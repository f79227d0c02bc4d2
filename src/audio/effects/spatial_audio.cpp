// The 3D audio engine: preparation (HRTF set per rate, built aside and
// installed under a lock the audio thread only tries), the block loop, and
// the binaural and 5.1 speaker layouts.
#include "audio/effects/spatial_audio.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace harkwell::audio {
namespace {

float ClampedOr(float value, float low, float high, float fallback) {
  return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

float Relaxed(const std::atomic<float>& value) { return value.load(std::memory_order_relaxed); }

}  // namespace

SpatialAudio::SpatialAudio(std::string sofaPath) : sofaPath_(std::move(sofaPath)) {
  for (auto* buffers : {&input_, &wet_}) {
    for (auto& buffer : *buffers) buffer.assign(kBlockFrames, 0.0f);
  }
  for (auto& feed : feeds_) feed.assign(kBlockFrames, 0.0f);
}

SpatialAudio::~SpatialAudio() = default;

void SpatialAudio::SetSofaPath(std::string sofaPath) { sofaPath_ = std::move(sofaPath); }

bool SpatialAudio::Prepare(int sampleRateHz, int channels) {
  errorText_.clear();
  if (channels < 1) {
    errorText_ = "3D audio needs a stream with at least one channel.";
    return false;
  }
  if (IsReady() && loadedRateHz_ == sampleRateHz && loadedPath_ == sofaPath_) return true;
  // A failure in building the renderer must never escape into the caller's
  // event loop: it becomes the error text, and the effect stays off.
  try {
    return BuildRenderer(sampleRateHz);
  } catch (const std::bad_alloc&) {
    errorText_ = "The binaural renderer ran out of memory while loading " + sofaPath_ + ".";
  } catch (const std::exception& failure) {
    errorText_ = std::string("The binaural renderer failed during preparation (") + failure.what() +
                 "). The SOFA file may be incompatible or corrupt.";
  }
  Install(nullptr);
  return false;
}

bool SpatialAudio::BuildRenderer(int sampleRateHz) {
  // Another rate or file: the old renderer goes first, so a failure leaves
  // the engine not ready rather than ready for the wrong rate.
  Install(nullptr);
  loadedRateHz_ = 0;
  std::string error;
  auto renderer = std::make_unique<Renderer>();
  renderer->hrtf = HrtfSet::Load(sofaPath_, sampleRateHz, error);
  if (!renderer->hrtf) {
    errorText_ = error;
    return false;
  }
  for (std::size_t i = 0; i < kSpeakerCount; ++i) {
    renderer->speakers.push_back(std::make_unique<BinauralSpeaker>(*renderer->hrtf));
  }
  Install(std::move(renderer));
  loadedRateHz_ = sampleRateHz;
  loadedPath_ = sofaPath_;
  return true;
}

void SpatialAudio::Install(std::unique_ptr<Renderer> renderer) {
  std::unique_ptr<Renderer> replaced;
  std::lock_guard lock(mutex_);
  replaced = std::move(renderer_);
  renderer_ = std::move(renderer);
  ClearBlockState();
}

bool SpatialAudio::IsReady() const {
  std::lock_guard lock(mutex_);
  return renderer_ != nullptr;
}

void SpatialAudio::Reset() {
  std::lock_guard lock(mutex_);
  ClearBlockState();
}

// Callers hold mutex_.
void SpatialAudio::ClearBlockState() {
  blockPosition_ = 0;
  for (auto* buffers : {&input_, &wet_}) {
    for (auto& buffer : *buffers) std::fill(buffer.begin(), buffer.end(), 0.0f);
  }
  speakerActive_.fill(false);
}

void SpatialAudio::SetParameters(const SpatialParameters& p) {
  blendPercent_.store(ClampedOr(p.blendPercent, 0.0f, 100.0f, Relaxed(blendPercent_)));
  widthDegrees_.store(ClampedOr(p.widthDegrees, 15.0f, 90.0f, Relaxed(widthDegrees_)));
  rotationDegrees_.store(ClampedOr(p.rotationDegrees, -180.0f, 180.0f, Relaxed(rotationDegrees_)));
  mode_.store(p.mode == SpatialMode::Surround51 ? 1 : 0);
  rearSpeaker_.store(p.rearSpeaker);
  listenerX_.store(ClampedOr(p.listener.x, -50.0f, 50.0f, Relaxed(listenerX_)));
  listenerY_.store(ClampedOr(p.listener.y, -50.0f, 50.0f, Relaxed(listenerY_)));
  listenerZ_.store(ClampedOr(p.listener.z, -50.0f, 50.0f, Relaxed(listenerZ_)));
}

SpatialParameters SpatialAudio::Parameters() const {
  SpatialParameters p;
  p.blendPercent = Relaxed(blendPercent_);
  p.widthDegrees = Relaxed(widthDegrees_);
  p.rotationDegrees = Relaxed(rotationDegrees_);
  p.mode = mode_.load() == 1 ? SpatialMode::Surround51 : SpatialMode::Binaural;
  p.rearSpeaker = rearSpeaker_.load();
  p.listener = {Relaxed(listenerX_), Relaxed(listenerY_), Relaxed(listenerZ_)};
  return p;
}

void SpatialAudio::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels != 2) return;
  const float blend = Relaxed(blendPercent_) / 100.0f;
  if (!(blend > 0.0f)) {
    idle_ = true;
    return;
  }
  std::unique_lock lock(mutex_, std::try_to_lock);
  // Busy: the UI thread is installing a renderer; this block stays dry.
  if (!lock.owns_lock() || !renderer_) return;
  if (idle_) {
    // Coming back from a pause of the effect: start from silence rather
    // than from the blocks buffered long ago.
    ClearBlockState();
    idle_ = false;
  }
  const bool wetOnly = blend >= 1.0f;
  for (std::size_t i = 0; i < frames; ++i) {
    float* frame = interleaved + 2 * i;
    input_[0][blockPosition_] = frame[0];
    input_[1][blockPosition_] = frame[1];
    for (std::size_t c = 0; c < 2; ++c) {
      const float wet = wet_[c][blockPosition_];
      frame[c] = wetOnly ? wet : blend * wet + (1.0f - blend) * frame[c];
    }
    if (++blockPosition_ == kBlockFrames) {
      RenderBlock();
      blockPosition_ = 0;
    }
  }
}

void SpatialAudio::RenderSpeaker(std::size_t speaker, const float* feed, float azimuthDegrees,
                                 float gain, const Direction& listener) {
  BinauralSpeaker& renderer = *renderer_->speakers[speaker];
  // A speaker that was silent has an outdated history: it starts afresh.
  if (!speakerActive_[speaker]) renderer.Clear();
  speakerActive_[speaker] = true;
  renderer.Render(feed, SpeakerDirection(azimuthDegrees, listener), gain, wet_[0].data(),
                  wet_[1].data());
}

// Renders the block just collected in input_ into wet_, heard during the
// next block.
void SpatialAudio::RenderBlock() {
  const float width = Relaxed(widthDegrees_);
  const float rotation = Relaxed(rotationDegrees_);
  const Direction listener{Relaxed(listenerX_), Relaxed(listenerY_), Relaxed(listenerZ_)};
  const bool surround = mode_.load(std::memory_order_relaxed) == 1;
  const bool rear = rearSpeaker_.load(std::memory_order_relaxed);
  std::array<bool, kSpeakerCount> used{};
  for (auto& channel : wet_) std::fill(channel.begin(), channel.end(), 0.0f);
  const float* left = input_[0].data();
  const float* right = input_[1].data();

  float outputGain = 0.707f;
  if (!surround) {
    // In this layout the rotation turns the speakers the other way round.
    RenderSpeaker(0, left, -width - rotation, 1.0f, listener);
    RenderSpeaker(1, right, width - rotation, 1.0f, listener);
    used[0] = used[1] = true;
  } else {
    for (std::size_t i = 0; i < kBlockFrames; ++i) {
      const float mid = (left[i] + right[i]) * 0.5f;
      const float side = (left[i] - right[i]) * 0.5f;
      feeds_[0][i] = left[i];
      feeds_[1][i] = right[i];
      feeds_[2][i] = 0.6f * mid;
      feeds_[3][i] = 0.5f * left[i] + side;
      feeds_[4][i] = 0.5f * right[i] - side;
      feeds_[5][i] = 0.9f * mid;
    }
    const float sideAngle = rear ? 180.0f - width * 0.5f : width * 0.33f + 90.0f;
    RenderSpeaker(0, feeds_[0].data(), rotation - width, 0.9f, listener);
    RenderSpeaker(1, feeds_[1].data(), rotation + width, 0.9f, listener);
    RenderSpeaker(2, feeds_[2].data(), rotation, 0.7f, listener);
    RenderSpeaker(3, feeds_[3].data(), rotation - sideAngle, 1.0f, listener);
    RenderSpeaker(4, feeds_[4].data(), rotation + sideAngle, 1.0f, listener);
    used[0] = used[1] = used[2] = used[3] = used[4] = true;
    if (rear) {
      RenderSpeaker(5, feeds_[5].data(), rotation + 180.0f, 1.0f, listener);
      used[5] = true;
    }
    outputGain = rear ? 0.33f : 0.38f;
  }
  for (std::size_t s = 0; s < kSpeakerCount; ++s) {
    if (!used[s]) speakerActive_[s] = false;
  }
  for (auto& channel : wet_) {
    for (float& sample : channel) sample *= outputGain;
  }
}

}  // namespace harkwell::audio
