// The output through SDL2: ALSA and every other driver SDL knows, and its disk
// driver, which writes exactly what the mixer rendered into a file (tests).
// Every SDL call runs on the device worker. A resting device is paused, and
// closed after a few idle seconds so that its driver thread stops waking
// (SDL keeps feeding silence to a paused device); playing again reopens it.
#pragma once

#include <memory>

#include "audio/output/device_backend.h"
#include "audio/output/device_worker.h"

namespace harkwell::audio {

class SdlBackend final : public DeviceBackend {
 public:
  explicit SdlBackend(DeviceWorker& worker);
  ~SdlBackend() override;

  std::vector<OutputDevice> Devices() override;
  AudioError Open(int deviceNumber, int playbackBufferMs, Mixer& mixer) override;
  void Close() override;
  DeviceTiming Timing() const override { return timing_; }
  std::string DriverName() const override;

  void Resume() override;
  void Suspend() override;
  void DropQueued() override {}
  // SDL does not say how much its driver holds: one period at most.
  std::int64_t QueuedFrames() const override { return 0; }
  void TopUp() override {}

  struct Session;

 private:
  DeviceWorker& worker_;
  std::shared_ptr<Session> session_;
  DeviceTiming timing_;
};

}  // namespace harkwell::audio
