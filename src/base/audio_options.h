// What the Options dialog asks of the decoding stack: the output devices to
// choose from, taking over the options it changed, and loading an impulse
// response at once. The player's module implements it; before the stack has
// joined, ModuleSet::Find does not find it, and the stack reads the stored
// settings when it starts.
#pragma once

#include <string>
#include <vector>

namespace harkwell {

struct Settings;

struct OutputDeviceChoice {
  int number = 0;  // 1 upward
  std::string name;
};

class AudioOptions {
 public:
  virtual ~AudioOptions();

  // The enabled output devices, from number 1 upward.
  virtual std::vector<OutputDeviceChoice> OutputDevices() = 0;
  // The device that plays now: the chosen one, or the system default's
  // number when none was chosen.
  virtual int CurrentOutputDevice() = 0;
  // After OK: the settings record holds the new values, `before` the old
  // ones. The stack applies what changed: the output device (and its buffer
  // and update period), the volume limit, the DSP switches and the reverb,
  // the equaliser frequencies, the legacy volume, the tempo and MIDI options
  // and the window title. `chosenDevice` is the device chosen in the dialog.
  virtual void ApplyChangedOptions(const Settings& before, int chosenDevice) = 0;
  // Loads `path` as the convolution's impulse response now and stores it in
  // the settings record; false, with the old response kept, when it cannot be read.
  virtual bool LoadImpulseResponse(const std::string& path) = 0;
};

}  // namespace harkwell
