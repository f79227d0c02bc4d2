// The mixing thread's loop and the device-side render. While a stream plays
// the thread wakes every update period (or at once when a stream needs data
// after play or seek) and renders each playing stream up to its buffer
// length; once nothing plays it lets the device play out what it holds, rests
// it, and sleeps until it is woken.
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
  deviceBufferMs_.store(timing.deviceBufferMs);
  Wake();
}

MixTiming Mixer::Timing() const {
  return MixTiming{bufferMs_.load(), updatePeriodMs_.load(), devicePeriodMs_.load(), deviceBufferMs_.load()};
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

void Mixer::AttachDevice(DeviceBackend* device) {
  {
    std::lock_guard lock(deviceMutex_);
    device_ = device;
    deviceRunning_ = false;  // a device opens resting
  }
  Wake();  // streams that play carry over to it
}

void Mixer::DetachDevice() {
  std::lock_guard lock(deviceMutex_);
  device_ = nullptr;
  deviceRunning_ = false;
}

void Mixer::Add(std::shared_ptr<StreamCore> stream) {
  auto lock = streams_.LockWriters();
  auto next = std::make_unique<StreamList>(*streams_.CurrentLocked());
  next->push_back(std::move(stream));
  streams_.PublishLocked(std::move(next));
}

void Mixer::Remove(const StreamCore* stream) {
  {
    auto lock = streams_.LockWriters();
    auto next = std::make_unique<StreamList>(*streams_.CurrentLocked());
    std::erase_if(*next, [stream](const std::shared_ptr<StreamCore>& s) { return s.get() == stream; });
    streams_.PublishLocked(std::move(next));
  }
  Wake();  // perhaps nothing plays any more
}

void Mixer::ThreadLoop() {
  std::chrono::milliseconds sleep{0};
  for (;;) {
    {
      std::unique_lock lock(threadMutex_);
      const auto woken = [this] { return quit_ || wakeRequested_; };
      if (sleep.count() > 0) {
        wakeCondition_.wait_for(lock, sleep, woken);
      } else {
        wakeCondition_.wait(lock, woken);
      }
      if (quit_) return;
      wakeRequested_ = false;
    }
    const MixTiming timing = Timing();
    const StreamList* list = streams_.Acquire(kMixingSlot);
    for (const auto& stream : *list) stream->Produce(timing);
    // End syncs fire before the device may rest: a stream that ended while
    // playing kept this thread waking, so its sync is never left behind.
    for (const auto& stream : *list) stream->FireEndSyncs();
    bool anyPlaying = false;
    bool anyPaused = false;
    for (const auto& stream : *list) {
      anyPlaying = anyPlaying || stream->IsPlaying();
      anyPaused = anyPaused || stream->IsPaused();
    }
    streams_.Release(kMixingSlot);
    sleep = DriveDevice(anyPlaying, anyPaused);
  }
}

std::chrono::milliseconds Mixer::DriveDevice(bool anyPlaying, bool anyPaused) {
  std::lock_guard lock(deviceMutex_);
  if (anyPlaying) {
    resting_.store(false);
    if (device_ != nullptr) {
      if (!deviceRunning_) {
        device_->Resume();
        deviceRunning_ = true;
      }
      device_->TopUp();
    }
    return std::chrono::milliseconds(std::max(1, updatePeriodMs_.load()));
  }
  if (device_ != nullptr && deviceRunning_) {
    // A pause keeps what the device holds, to be heard on resume; the end of
    // a stream is played out before the device rests.
    const std::int64_t queued = anyPaused ? 0 : device_->QueuedFrames();
    if (queued > 0) return std::chrono::milliseconds(queued * 1000 / StreamCore::kDeviceRate + 1);
    device_->Suspend();
    deviceRunning_ = false;
  }
  resting_.store(true);
  return std::chrono::milliseconds(0);
}

bool Mixer::Resting() const { return resting_.load(); }

std::int64_t Mixer::HeardDeviceFrame() const {
  std::lock_guard lock(deviceMutex_);
  const std::int64_t queued = device_ != nullptr ? device_->QueuedFrames() : 0;
  return deviceFrames_.load(std::memory_order_acquire) - queued;
}

void Mixer::DropQueuedOf(const StreamCore* stream) {
  std::lock_guard lock(deviceMutex_);
  if (device_ == nullptr) return;
  {
    auto writers = streams_.LockWriters();
    for (const auto& other : *streams_.CurrentLocked()) {
      if (other.get() != stream && other->IsPlaying()) return;
    }
  }
  device_->DropQueued();
}

std::size_t Mixer::Render(float* out, std::size_t frames, bool onlyWhatPlays) noexcept {
  const StreamList* list = streams_.Acquire(kDeviceSlot);
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t chunk = std::min(frames - done, StreamCore::kConsumeFrames);
    std::fill(mix_.begin(), mix_.begin() + static_cast<std::ptrdiff_t>(chunk * 2), 0.0f);
    const std::int64_t deviceFrame = deviceFrames_.load(std::memory_order_relaxed);
    std::size_t played = 0;
    for (const auto& stream : *list) {
      played = std::max(played, stream->Consume(mix_.data(), scratch_.data(), chunk, deviceFrame));
    }
    const std::size_t handed = onlyWhatPlays ? played : chunk;
    // The device takes floats, but a sum above full scale would wrap or
    // distort further down: clip here, once, after everything is mixed.
    float* target = out + done * 2;
    for (std::size_t i = 0; i < handed * 2; ++i) target[i] = std::clamp(mix_[i], -1.0f, 1.0f);
    deviceFrames_.store(deviceFrame + static_cast<std::int64_t>(handed), std::memory_order_release);
    done += handed;
    if (handed < chunk) break;
  }
  streams_.Release(kDeviceSlot);
  return done;
}

}  // namespace harkwell::audio
