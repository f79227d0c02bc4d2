// The audio layer's output side: lists the output devices, starts the output
// on one of them at 44 100 Hz stereo float, and creates the streams that play.
// Streams belong to the engine's mixer, not to the device: releasing the
// device and starting on another one carries every stream over, still playing.
// The device driver is chosen once: a PulseAudio server when one answers
// (PipeWire included), else SDL (ALSA and the rest). SDL_AUDIODRIVER naming
// another SDL driver (disk, alsa...) keeps SDL; HARKWELL_AUDIO_OUTPUT=sdl or
// =pulseaudio forces one, for comparisons.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_error.h"
#include "audio/audio_source.h"
#include "audio/output/device_backend.h"
#include "audio/output/output_stream.h"

namespace harkwell::audio {

class DeviceWorker;
class Mixer;

struct OutputConfig {
  int bufferMs = 500;        // playback buffer length, 100..5000
  int updatePeriodMs = 100;  // how often the mixing thread renders, 5..500
};

struct CreatedStream {
  std::unique_ptr<OutputStream> stream;  // null on failure
  AudioError error = AudioError::Ok;
};

class OutputEngine {
 public:
  static constexpr int kDefaultDevice = -1;
  static constexpr int kSampleRate = 44100;
  // Makes the device driver, on the device thread; null when there is none.
  using BackendChooser = std::function<std::shared_ptr<DeviceBackend>(DeviceWorker&)>;

  OutputEngine();
  // Tests: a driver of their own.
  explicit OutputEngine(BackendChooser chooser);
  // Releases the device. Streams still alive stay valid but no longer play.
  ~OutputEngine();
  OutputEngine(const OutputEngine&) = delete;
  OutputEngine& operator=(const OutputEngine&) = delete;

  // Every output device the driver offers; empty when there is no driver.
  std::vector<OutputDevice> Devices();

  // Starts output on device `number` (kDefaultDevice for the system default),
  // first releasing the device in use. Errors: Device (no such number), Driver
  // (no usable driver, or the device refused to open), Start (the driver did
  // not answer in time). On failure no device is in use. The device rests
  // until a stream plays.
  AudioError Start(int deviceNumber, const OutputConfig& config = {});
  void Release();
  bool IsStarted() const;
  int DeviceNumber() const;
  OutputConfig Config() const;
  // "pulseaudio", "sdl:alsa", "sdl:disk"...; empty before a driver was chosen.
  std::string DriverName() const;
  // True while no stream plays, the device rests and the mixing thread sleeps.
  bool Resting() const;

  // A stream playing `source` (stopped until Play). Errors: Handle (no
  // source), Format (no channels, more than 64, or a rate outside
  // 1000..768000 Hz), Init (the engine was never started), Memory.
  CreatedStream CreateStream(std::shared_ptr<AudioSource> source);

 private:
  bool EnsureBackend();
  void ForgetBackend();
  AudioError OpenDevice(int deviceNumber, int playbackBufferMs);
  void CloseDevice();

  std::shared_ptr<Mixer> mixer_;
  std::unique_ptr<DeviceWorker> worker_;
  BackendChooser chooser_;
  mutable std::mutex backendMutex_;
  std::shared_ptr<DeviceBackend> backend_;
  bool backendChosen_ = false;
  mutable std::mutex mutex_;
  bool started_ = false;
  bool everStarted_ = false;
  int deviceNumber_ = kDefaultDevice;
  OutputConfig config_;
};

}  // namespace harkwell::audio
