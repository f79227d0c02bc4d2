// The seam between the engine and a sound system: what the engine asks of a
// device driver (list, open, close) and what the mixer asks of an open device
// (run, rest, forget what it holds, say how much it still holds). Two drivers
// sit behind it: a PulseAudio client (which PipeWire also serves) and SDL2 for
// everything else (ALSA, the disk driver the tests record with).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_error.h"

namespace harkwell::audio {

class Mixer;

struct OutputDevice {
  int number = 0;          // from 1, in the driver's enumeration order
  std::string name;        // UTF-8, as the driver names it
  bool enabled = true;     // the driver lists only usable devices
  bool isDefault = false;  // the system's default output
};

// How much the device buffers, chosen by the driver from the playback buffer
// setting when it opens.
struct DeviceTiming {
  int bufferMs = 23;  // what the device may hold ahead of the speaker
  int periodMs = 23;  // how much it asks for at a time
};

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;

  // Driver side: blocking calls, made on the engine's device thread only (a
  // hung sound server costs the caller a bounded wait, see DeviceWorker).
  virtual std::vector<OutputDevice> Devices() = 0;
  // Opens device `number` (-1: the system default) for 44.1 kHz stereo float,
  // rendering from `mixer`, and leaves it resting until Resume. Errors:
  // Device (no such number), Driver (the driver refused).
  virtual AudioError Open(int deviceNumber, int playbackBufferMs, Mixer& mixer) = 0;
  virtual void Close() = 0;
  virtual DeviceTiming Timing() const = 0;
  // The driver's name for logs and tests ("pulseaudio", "sdl:disk"...).
  virtual std::string DriverName() const = 0;

  // Mixer side: short calls that never wait on the sound server.
  // Something plays: the device pulls again, from what it still holds on.
  virtual void Resume() = 0;
  // Nothing plays: the device stops pulling and costs nothing; what it holds
  // is kept for Resume.
  virtual void Suspend() = 0;
  // Drops what the device holds but has not played (a seek or stop: the next
  // thing heard is new).
  virtual void DropQueued() = 0;
  // Frames handed to the device and not heard yet.
  virtual std::int64_t QueuedFrames() const = 0;
  // After each pass of the mixing thread while something plays: hands the
  // device what it asked for earlier and the streams could not give yet.
  virtual void TopUp() = 0;
};

}  // namespace harkwell::audio
