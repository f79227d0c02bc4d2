// PulseAudio through its threaded main loop: the connection, the sink list,
// one playback stream fed from the write callback (and topped up by the
// mixing thread when the streams had less than the server asked for), corked
// while nothing plays, flushed on a seek or stop.
#include "audio/output/pulse_backend.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

#include "audio/output/mixer.h"

namespace harkwell::audio {
namespace {

constexpr std::size_t kFrameBytes = 2 * sizeof(float);
constexpr auto kReconnectTimeout = std::chrono::seconds(2);
// About one timing update a second at the default buffer.
constexpr int kWritesPerTiming = 20;

pa_sample_spec StreamSpec() {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32NE;
  spec.rate = StreamCore::kDeviceRate;
  spec.channels = 2;
  return spec;
}

std::uint32_t BytesOf(int ms) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(ms) * StreamCore::kDeviceRate / 1000) *
         static_cast<std::uint32_t>(kFrameBytes);
}

// A fifth of a second for the default playback buffer of half a second (two
// fifths of it, 40..400 ms), asked for in quarters. The server then wakes
// this program about 20 times a second instead of every few milliseconds;
// seeks and stops do not wait behind it because they flush it.
DeviceTiming ServerTiming(int playbackBufferMs) {
  const int bufferMs = std::clamp(playbackBufferMs * 2 / 5, 40, 400);
  return DeviceTiming{bufferMs, bufferMs / 4};
}

void WaitFor(pa_threaded_mainloop* mainloop, pa_operation* operation) {
  if (operation == nullptr) return;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(mainloop);
  pa_operation_unref(operation);
}

void Forget(pa_operation* operation) {
  if (operation != nullptr) pa_operation_unref(operation);
}

class MainloopLock {
 public:
  explicit MainloopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop) { pa_threaded_mainloop_lock(mainloop_); }
  ~MainloopLock() { pa_threaded_mainloop_unlock(mainloop_); }
  MainloopLock(const MainloopLock&) = delete;
  MainloopLock& operator=(const MainloopLock&) = delete;

 private:
  pa_threaded_mainloop* mainloop_;
};

pa_proplist* PlaybackProperties() {
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Harkwell");
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "harkwell");
  pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
  return properties;
}

}  // namespace

std::unique_ptr<PulseBackend> PulseBackend::Connect(std::chrono::milliseconds timeout) {
  std::unique_ptr<PulseBackend> backend(new PulseBackend());
  backend->mainloop_ = pa_threaded_mainloop_new();
  if (backend->mainloop_ == nullptr) return nullptr;
  pa_threaded_mainloop_set_name(backend->mainloop_, "harkwell-pulse");
  if (pa_threaded_mainloop_start(backend->mainloop_) < 0) return nullptr;
  if (!backend->EnsureContext(timeout)) return nullptr;
  return backend;
}

PulseBackend::~PulseBackend() {
  if (mainloop_ == nullptr) return;
  pa_threaded_mainloop_stop(mainloop_);
  if (stream_ != nullptr) {
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  FreeContext();
  pa_threaded_mainloop_free(mainloop_);
}

void PulseBackend::OnContextState(pa_context*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseBackend*>(self)->mainloop_, 0);
}

void PulseBackend::OnStreamState(pa_stream*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseBackend*>(self)->mainloop_, 0);
}

void PulseBackend::OnWrite(pa_stream*, std::size_t bytes, void* self) {
  static_cast<PulseBackend*>(self)->Fill(bytes);
}

void PulseBackend::FreeContext() {
  if (context_ == nullptr) return;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

bool PulseBackend::EnsureContext(std::chrono::milliseconds timeout) {
  MainloopLock lock(mainloop_);
  if (context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
  FreeContext();
  pa_proplist* properties = PlaybackProperties();
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_), "Harkwell", properties);
  pa_proplist_free(properties);
  if (context_ == nullptr) return false;
  pa_context_set_state_callback(context_, &PulseBackend::OnContextState, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    FreeContext();
    return false;
  }
  // A server that accepts the connection and then says nothing must not keep
  // the caller: a timer on the loop gives up.
  struct Deadline {
    pa_threaded_mainloop* mainloop;
    bool passed = false;
  } deadline{mainloop_};
  const auto microseconds = static_cast<pa_usec_t>(std::chrono::microseconds(timeout).count());
  pa_time_event* timer = pa_context_rttime_new(
      context_, pa_rtclock_now() + microseconds,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* passed = static_cast<Deadline*>(data);
        passed->passed = true;
        pa_threaded_mainloop_signal(passed->mainloop, 0);
      },
      &deadline);
  pa_context_state_t state = pa_context_get_state(context_);
  while (state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state) && !deadline.passed) {
    pa_threaded_mainloop_wait(mainloop_);
    state = pa_context_get_state(context_);
  }
  if (timer != nullptr) pa_threaded_mainloop_get_api(mainloop_)->time_free(timer);
  if (state != PA_CONTEXT_READY) {
    FreeContext();
    return false;
  }
  return true;
}

bool PulseBackend::ListSinks(std::vector<Sink>& sinks, std::string& defaultSink) {
  struct Listing {
    PulseBackend* self;
    std::vector<Sink>* sinks;
    std::string* defaultSink;
  } listing{this, &sinks, &defaultSink};
  MainloopLock lock(mainloop_);
  if (context_ == nullptr) return false;
  WaitFor(mainloop_, pa_context_get_server_info(
                         context_,
                         [](pa_context*, const pa_server_info* info, void* data) {
                           auto* found = static_cast<Listing*>(data);
                           if (info != nullptr && info->default_sink_name != nullptr) {
                             *found->defaultSink = info->default_sink_name;
                           }
                           pa_threaded_mainloop_signal(found->self->mainloop_, 0);
                         },
                         &listing));
  WaitFor(mainloop_, pa_context_get_sink_info_list(
                         context_,
                         [](pa_context*, const pa_sink_info* info, int last, void* data) {
                           auto* found = static_cast<Listing*>(data);
                           if (last == 0 && info != nullptr) {
                             found->sinks->push_back(Sink{info->name != nullptr ? info->name : "",
                                                          info->description != nullptr ? info->description : ""});
                           } else {
                             pa_threaded_mainloop_signal(found->self->mainloop_, 0);
                           }
                         },
                         &listing));
  return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

std::vector<OutputDevice> PulseBackend::Devices() {
  std::vector<OutputDevice> devices;
  std::vector<Sink> sinks;
  std::string defaultSink;
  if (!EnsureContext(kReconnectTimeout) || !ListSinks(sinks, defaultSink)) return devices;
  for (std::size_t i = 0; i < sinks.size(); ++i) {
    OutputDevice device;
    device.number = static_cast<int>(i) + 1;
    device.name = sinks[i].description.empty() ? sinks[i].name : sinks[i].description;
    device.isDefault = sinks[i].name == defaultSink;
    devices.push_back(std::move(device));
  }
  return devices;
}

AudioError PulseBackend::Open(int deviceNumber, int playbackBufferMs, Mixer& mixer) {
  if (!EnsureContext(kReconnectTimeout)) return AudioError::Driver;
  std::string sinkName;  // empty: the server's default, which it may change
  if (deviceNumber != -1) {
    std::vector<Sink> sinks;
    std::string defaultSink;
    if (!ListSinks(sinks, defaultSink)) return AudioError::Driver;
    if (deviceNumber < 1 || static_cast<std::size_t>(deviceNumber) > sinks.size()) return AudioError::Device;
    sinkName = sinks[static_cast<std::size_t>(deviceNumber - 1)].name;
  }
  const DeviceTiming timing = ServerTiming(playbackBufferMs);
  MainloopLock lock(mainloop_);
  const pa_sample_spec spec = StreamSpec();
  pa_channel_map map;
  pa_channel_map_init_stereo(&map);
  pa_proplist* properties = PlaybackProperties();
  stream_ = pa_stream_new_with_proplist(context_, "Playback", &spec, &map, properties);
  pa_proplist_free(properties);
  if (stream_ == nullptr) return AudioError::Driver;
  mixer_ = &mixer;
  corked_ = true;
  starved_.store(false);
  handedAtFlush_ = mixer.HandedDeviceFrames();
  pa_stream_set_state_callback(stream_, &PulseBackend::OnStreamState, this);
  pa_stream_set_write_callback(stream_, &PulseBackend::OnWrite, this);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = BytesOf(timing.bufferMs);
  attributes.minreq = BytesOf(timing.periodMs);
  // One frame: the server starts as soon as anything is written and stops
  // when it runs dry, instead of waiting for a full buffer (the end of a
  // short sound would never start) or playing on into nothing.
  attributes.prebuf = static_cast<std::uint32_t>(kFrameBytes);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  // Timing is asked for by hand (RequestTiming): the automatic updates would
  // wake this program several times a second while the stream is corked.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(stream_, sinkName.empty() ? nullptr : sinkName.c_str(), &attributes, flags, nullptr,
                                 nullptr) < 0) {
    pa_stream_unref(stream_);
    stream_ = nullptr;
    return AudioError::Driver;
  }
  pa_stream_state_t state = pa_stream_get_state(stream_);
  while (state != PA_STREAM_READY && PA_STREAM_IS_GOOD(state)) {
    pa_threaded_mainloop_wait(mainloop_);
    state = pa_stream_get_state(stream_);
  }
  if (state != PA_STREAM_READY) {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    return AudioError::Driver;
  }
  timing_ = timing;
  if (const pa_buffer_attr* obtained = pa_stream_get_buffer_attr(stream_)) {
    const auto msOf = [](std::uint32_t bytes) {
      return static_cast<int>(static_cast<std::int64_t>(bytes / kFrameBytes) * 1000 / StreamCore::kDeviceRate);
    };
    timing_ = DeviceTiming{std::max(1, msOf(obtained->tlength)), std::max(1, msOf(obtained->minreq))};
  }
  {
    std::lock_guard clockLock(clockMutex_);
    clock_ = QueueClock{handedAtFlush_, 0, 0, Clock::now(), false};
  }
  RequestTiming();
  return AudioError::Ok;
}

void PulseBackend::Close() {
  MainloopLock lock(mainloop_);
  if (stream_ != nullptr) {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  mixer_ = nullptr;
}

bool PulseBackend::StreamReady() const {
  return stream_ != nullptr && mixer_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseBackend::Fill(std::size_t bytes) {
  if (!StreamReady()) return;
  starved_.store(false);
  {
    // What was queued has drained until now; what is written next adds to it.
    std::lock_guard clockLock(clockMutex_);
    const Clock::time_point now = Clock::now();
    clock_.bufferFrames = BufferedAt(clock_, now);
    clock_.handedFrames = mixer_->HandedDeviceFrames();
    clock_.at = now;
  }
  while (bytes >= kFrameBytes) {
    void* data = nullptr;
    std::size_t size = bytes - bytes % kFrameBytes;
    if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr || size < kFrameBytes) break;
    const std::size_t frames = size / kFrameBytes;
    const std::size_t got = mixer_->Render(static_cast<float*>(data), frames, /*onlyWhatPlays=*/true);
    if (got == 0) {
      pa_stream_cancel_write(stream_);
      starved_.store(true);
      break;
    }
    pa_stream_write(stream_, data, got * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    bytes -= got * kFrameBytes;
    if (got < frames) {
      starved_.store(true);
      break;
    }
  }
  // Between the server's answers the queue clock runs on by itself; one
  // answer a second keeps it true.
  if (++writesSinceTiming_ >= kWritesPerTiming) RequestTiming();
}

void PulseBackend::RequestTiming() {
  writesSinceTiming_ = 0;
  Forget(pa_stream_update_timing_info(
      stream_,
      [](pa_stream*, int success, void* self) {
        auto* backend = static_cast<PulseBackend*>(self);
        if (success != 0 && backend->StreamReady()) backend->NoteServerQueue();
      },
      this));
}

void PulseBackend::TopUp() {
  if (!starved_.load()) return;
  MainloopLock lock(mainloop_);
  if (!StreamReady()) return;
  const std::size_t writable = pa_stream_writable_size(stream_);
  if (writable == static_cast<std::size_t>(-1) || writable < kFrameBytes) {
    starved_.store(false);
    return;
  }
  Fill(writable);
  RequestTiming();  // the server may have run dry meanwhile: the clock restarts from its answer
}

void PulseBackend::NoteServerQueue() {
  const pa_timing_info* info = pa_stream_get_timing_info(stream_);
  if (info == nullptr || info->write_index_corrupt != 0 || info->read_index_corrupt != 0) return;
  // Written but not read by the sink yet; while it plays, the sink's own
  // buffer is still to be heard too. A corked sink has given up its buffer.
  const std::int64_t buffered = (info->write_index - info->read_index) / static_cast<std::int64_t>(kFrameBytes);
  const bool playing = !corked_ && info->playing != 0;
  const std::int64_t handed = mixer_->HandedDeviceFrames();
  std::lock_guard lock(clockMutex_);
  // What a flush dropped can never be heard.
  clock_.bufferFrames = std::clamp<std::int64_t>(buffered, 0, handed - handedAtFlush_);
  clock_.sinkFrames = playing ? static_cast<std::int64_t>(info->sink_usec) * StreamCore::kDeviceRate / 1000000 : 0;
  clock_.handedFrames = handed;
  clock_.at = Clock::now();
  clock_.running = !corked_;
}

std::int64_t PulseBackend::BufferedAt(const QueueClock& clock, Clock::time_point now) const {
  std::int64_t buffered = clock.bufferFrames + (mixer_ != nullptr ? mixer_->HandedDeviceFrames() : clock.handedFrames) -
                          clock.handedFrames;
  if (clock.running) {
    const auto playedUs = std::chrono::duration_cast<std::chrono::microseconds>(now - clock.at).count();
    buffered -= playedUs * StreamCore::kDeviceRate / 1000000;
  }
  return std::max<std::int64_t>(0, buffered);
}

std::int64_t PulseBackend::QueuedFrames() const {
  std::lock_guard lock(clockMutex_);
  return BufferedAt(clock_, Clock::now()) + (clock_.running ? clock_.sinkFrames : 0);
}

void PulseBackend::Resume() {
  MainloopLock lock(mainloop_);
  if (!StreamReady()) return;
  corked_ = false;
  Forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
  {
    std::lock_guard clockLock(clockMutex_);
    clock_.at = Clock::now();
    clock_.running = true;
  }
  RequestTiming();
}

void PulseBackend::Suspend() {
  MainloopLock lock(mainloop_);
  if (!StreamReady()) return;
  // Freeze the clock where playing stopped: what is still queued is heard
  // after the resume.
  {
    std::lock_guard clockLock(clockMutex_);
    const Clock::time_point now = Clock::now();
    clock_.bufferFrames = BufferedAt(clock_, now);
    clock_.handedFrames = mixer_->HandedDeviceFrames();
    clock_.at = now;
    clock_.running = false;
  }
  corked_ = true;
  Forget(pa_stream_cork(stream_, 1, nullptr, nullptr));
  // The server may have played on a little before the cork reached it: its
  // answer, which comes after the cork, says exactly what it kept.
  RequestTiming();
}

void PulseBackend::DropQueued() {
  MainloopLock lock(mainloop_);
  if (!StreamReady()) return;
  Forget(pa_stream_flush(stream_, nullptr, nullptr));
  handedAtFlush_ = mixer_->HandedDeviceFrames();
  {
    std::lock_guard clockLock(clockMutex_);
    clock_ = QueueClock{handedAtFlush_, 0, 0, Clock::now(), !corked_};
  }
  // The server asks for a full buffer after a flush; the streams may not
  // have it yet, so the mixing thread's next pass hands it over.
  starved_.store(true);
  RequestTiming();
}

}  // namespace harkwell::audio
