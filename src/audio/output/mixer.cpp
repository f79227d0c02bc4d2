// The mixing thread's loop and the device-side render. The thread wakes every
// update period (or at once when a stream needs data after play or seek) and
// renders each playing stream up to its buffer length.
#include "audio/output/mixer.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace harkwell::audio {

Mixer::Mixer()
    : mix_(StreamCore::kConsumeFrames * 2, 0.0f), scratch_(StreamCore::kConsumeFrames * 2, 0.0f) {}

Mixer::~Mixer() { StopThread(); }

void Mixer::SetTiming(const MixTiming& timing) {
  bufferMs_.store(timing.bufferMs);
  updatePeriodMs_.store(timing.updatePeriodMs);
  devicePeriodMs_.store(timing.devicePeriodMs);
  Wake();
}

MixTiming Mixer::Timing() const {
  return MixTiming{bufferMs_.load(), updatePeriodMs_.load(), devicePeriodMs_.load()};
}

void Mixer::EnsureThread() {
  std::lock_guard lock(threadMutex_);
  if (thread_.joinable()) return;
  quit_ = false;
  thread_ = std::thread([this] { ThreadLoop(); });
  pthread_setname_np(thread_.native_handle(), "harkwell-mix");
}

void Mixer::StopThread() {
  std::thread finishing;
  {
    std::lock_guard lock(threadMutex_);
    quit_ = true;
    finishing = std::move(thread_);
  }
  wakeCondition_.notify_all();
  if (finishing.joinable()) finishing.join();
}

void Mixer::Wake() {
  {
    std::lock_guard lock(threadMutex_);
    wakeRequested_ = true;
  }
  wakeCondition_.notify_all();
}

void Mixer::Add(std::shared_ptr<StreamCore> stream) {
  auto lock = streams_.LockWriters();
  auto next = std::make_unique<StreamList>(*streams_.CurrentLocked());
  next->push_back(std::move(stream));
  streams_.PublishLocked(std::move(next));
}

void Mixer::Remove(const StreamCore* stream) {
  auto lock = streams_.LockWriters();
  auto next = std::make_unique<StreamList>(*streams_.CurrentLocked());
  std::erase_if(*next, [stream](const std::shared_ptr<StreamCore>& s) { return s.get() == stream; });
  streams_.PublishLocked(std::move(next));
}

void Mixer::ThreadLoop() {
  for (;;) {
    {
      std::unique_lock lock(threadMutex_);
      const auto period = std::chrono::milliseconds(std::max(1, updatePeriodMs_.load()));
      wakeCondition_.wait_for(lock, period, [this] { return quit_ || wakeRequested_; });
      if (quit_) return;
      wakeRequested_ = false;
    }
    const MixTiming timing = Timing();
    const StreamList* list = streams_.Acquire(kMixingSlot);
    for (const auto& stream : *list) stream->Produce(timing);
    for (const auto& stream : *list) stream->FireEndSyncs();
    streams_.Release(kMixingSlot);
  }
}

void Mixer::Render(float* out, std::size_t frames) noexcept {
  const StreamList* list = streams_.Acquire(kDeviceSlot);
  for (std::size_t done = 0; done < frames;) {
    const std::size_t chunk = std::min(frames - done, StreamCore::kConsumeFrames);
    std::fill(mix_.begin(), mix_.begin() + static_cast<std::ptrdiff_t>(chunk * 2), 0.0f);
    for (const auto& stream : *list) stream->Consume(mix_.data(), scratch_.data(), chunk);
    // The device takes floats, but a sum above full scale would wrap or
    // distort further down: clip here, once, after everything is mixed.
    float* target = out + done * 2;
    for (std::size_t i = 0; i < chunk * 2; ++i) target[i] = std::clamp(mix_[i], -1.0f, 1.0f);
    done += chunk;
  }
  streams_.Release(kDeviceSlot);
}

}  // namespace harkwell::audio
