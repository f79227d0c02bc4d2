// The shared state of one output stream, seen from three threads: the UI
// thread (transport, attributes, hooks), the mixing thread (pulls the source,
// runs the DSP chain into the playback buffer, fires syncs) and the device
// callback (resamples, applies the volume, mixes). Internal to the layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/audio_source.h"
#include "audio/output/channel_mapper.h"
#include "audio/output/device_timeline.h"
#include "audio/output/dsp_hooks.h"
#include "audio/output/frame_ring.h"
#include "audio/output/resampler.h"
#include "audio/output/snapshot_pointer.h"

namespace harkwell::audio {

enum class Activity : int { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

// The engine's timing, handed to every pass of the mixing thread.
struct MixTiming {
  int bufferMs = 500;       // how far ahead of the speaker the streams render
  int updatePeriodMs = 100; // how often the mixing thread wakes
  int devicePeriodMs = 46;  // how much the device takes at a time
  int deviceBufferMs = 46;  // how much the device holds: part of bufferMs
};

using SyncId = std::uint32_t;
struct SyncEntry {
  SyncId id = 0;
  std::shared_ptr<std::function<void()>> callback;
};
using SyncList = std::vector<SyncEntry>;

class StreamCore {
 public:
  static constexpr int kDeviceRate = 44100;
  // Frames per source read and per DSP block on the mixing thread.
  static constexpr std::size_t kPullFrames = 2048;
  // Frames per Consume call from the device callback.
  static constexpr std::size_t kConsumeFrames = 1024;

  // Allocates everything; `ringFrames` is the playback buffer's capacity.
  StreamCore(std::shared_ptr<AudioSource> source, std::size_t ringFrames, std::int64_t startFrame);
  StreamCore(const StreamCore&) = delete;
  StreamCore& operator=(const StreamCore&) = delete;

  const StreamFormat& Format() const { return format_; }
  AudioSource& Source() const { return *source_; }
  DecodingStream* Decoding() const { return decoding_; }

  // Mixing thread.
  void Produce(const MixTiming& timing) noexcept;
  void FireEndSyncs() noexcept;
  // Device callback: adds up to kConsumeFrames frames into `mix` (stereo),
  // the block that starts at device frame `deviceFrame`; `scratch` holds as
  // many stereo frames. Returns the frames it added (0 when not playing).
  std::size_t Consume(float* mix, float* scratch, std::size_t frames, std::int64_t deviceFrame) noexcept;

  // UI side. The caller serialises these (OutputStream's control mutex).
  Activity CurrentActivity() const;
  bool IsPlaying() const { return state_.load(std::memory_order_acquire) == kPlaying; }
  bool IsPaused() const { return state_.load(std::memory_order_acquire) == kPaused; }
  bool Play(bool restart);
  bool Pause();
  // `heardDeviceFrame`: the device frame playing now, to keep what was heard.
  void Stop(std::int64_t heardDeviceFrame);
  bool Seek(std::int64_t frame);
  void Flush(const std::int64_t* positionFrames, const std::function<void()>& whileLocked,
             std::int64_t heardDeviceFrame);
  // What is being heard when the device plays device frame
  // `heardDeviceFrame` (see Mixer::HeardDeviceFrame).
  std::int64_t PositionFrames(std::int64_t heardDeviceFrame) const;

  std::atomic<double> frequencyHz;
  std::atomic<float> volume{1.0f};
  std::atomic<float> bufferFraction{1.0f};

  SnapshotPointer<DspHookList, 1> hooks{std::make_unique<DspHookList>()};
  SnapshotPointer<SyncList, 1> syncs{std::make_unique<SyncList>()};

 private:
  enum State : int { kStopped = 0, kPlaying = 1, kPaused = 3 };

  bool ProduceChunk(const MixTiming& timing);
  std::size_t TargetFrames(const MixTiming& timing, const FrameRing& ring) const;
  void RunHooks(std::size_t frames) noexcept;
  FrameRing* AcquireRing() noexcept;
  void WaitConsumerLeaves(const FrameRing* ring) const;
  void SwapRing(std::int64_t positionBase);
  // What has been handed to the device, whether heard or not.
  std::int64_t HandedFrames() const;
  void ApplyGain(float* stereo, std::size_t frames) noexcept;

  std::shared_ptr<AudioSource> source_;
  DecodingStream* decoding_;
  StreamFormat format_;

  std::atomic<int> state_{kStopped};
  std::atomic<bool> stalled_{false};
  std::atomic<bool> endReached_{false};
  std::atomic<bool> endPending_{false};

  // Two playback buffers: a seek or flush moves the producer to the idle one,
  // so the device callback never sees a buffer being emptied under it.
  FrameRing rings_[2];
  std::atomic<FrameRing*> ring_;
  std::uint64_t ringGenerations_ = 0;  // UI side, under sourceMutex_
  DeviceTimeline timeline_;
  std::atomic<FrameRing*> consumerHazard_{nullptr};
  // Held by the mixing thread per source read (try_lock only) and by the UI
  // thread while it repositions the source.
  std::mutex sourceMutex_;

  // Mixing thread only.
  ChannelMapper mapper_;
  std::vector<float> pullBuffer_;
  std::vector<float> stereoBuffer_;

  // Device callback only.
  Resampler resampler_;
  const FrameRing* seenRing_ = nullptr;
  std::uint64_t seenGeneration_ = 0;
  bool hasPlayed_ = false;
  std::size_t fadeInLeft_ = 0;
  float gain_ = 1.0f;
  float gainTarget_ = 1.0f;
  float gainStep_ = 0.0f;
  std::size_t gainRampLeft_ = 0;
};

}  // namespace harkwell::audio
