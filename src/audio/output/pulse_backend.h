// The output through a PulseAudio server (PipeWire serves the same protocol):
// one playback stream with a server-side buffer of a fifth of a second, which
// lets the server and this program wake a few times a second instead of
// every few milliseconds. A seek or stop drops what the server holds, so the
// new sound is heard at once; while nothing plays the stream is corked and
// neither side wakes at all.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "audio/output/device_backend.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace harkwell::audio {

class PulseBackend final : public DeviceBackend {
 public:
  // A connection to the server PULSE_SERVER (or the session's) names; null
  // when none answers within `timeout`. Never starts a server.
  static std::unique_ptr<PulseBackend> Connect(std::chrono::milliseconds timeout);
  ~PulseBackend() override;
  PulseBackend(const PulseBackend&) = delete;
  PulseBackend& operator=(const PulseBackend&) = delete;

  // The server's sinks, named by their descriptions; a lost connection is
  // made again first.
  std::vector<OutputDevice> Devices() override;
  AudioError Open(int deviceNumber, int playbackBufferMs, Mixer& mixer) override;
  void Close() override;
  DeviceTiming Timing() const override { return timing_; }
  std::string DriverName() const override { return "pulseaudio"; }

  void Resume() override;
  void Suspend() override;
  void DropQueued() override;
  std::int64_t QueuedFrames() const override;
  void TopUp() override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Sink {
    std::string name;
    std::string description;
  };
  // What the server was last known to hold: `bufferFrames` in its buffer at
  // `at`, when the mixer had handed on `handedFrames` (what is handed on
  // later adds to it, and it drains in real time while running), and the
  // sink's own latency on top while it plays. Each write brings it up to
  // date; the server's answers (about once a second) set it right.
  struct QueueClock {
    std::int64_t handedFrames = 0;
    std::int64_t bufferFrames = 0;
    std::int64_t sinkFrames = 0;
    Clock::time_point at{};
    bool running = false;
  };

  PulseBackend() = default;
  bool EnsureContext(std::chrono::milliseconds timeout);
  void FreeContext();
  bool ListSinks(std::vector<Sink>& sinks, std::string& defaultSink);
  bool StreamReady() const;
  // Mainloop lock held: hands the server up to `bytes` of what the streams
  // have, never silence.
  void Fill(std::size_t bytes);
  // Mainloop lock held: asks the server how far it has read; its answer
  // sets the queue clock (NoteServerQueue).
  void RequestTiming();
  void NoteServerQueue();
  std::int64_t BufferedAt(const QueueClock& clock, Clock::time_point now) const;

  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);

  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  Mixer* mixer_ = nullptr;
  DeviceTiming timing_;
  bool corked_ = true;                      // mainloop lock
  std::int64_t handedAtFlush_ = 0;          // mainloop lock
  int writesSinceTiming_ = 0;               // mainloop lock
  std::atomic<bool> starved_{false};        // the server asked for more than it got
  mutable std::mutex clockMutex_;
  QueueClock clock_;
};

}  // namespace harkwell::audio
