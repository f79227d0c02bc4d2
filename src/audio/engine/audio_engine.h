// The audio engine's start-up, devices and format report: brings the output
// up on the device the settings name (falling back to the default), lists and
// switches devices for the device menu, and reports which format families
// this build decodes. Streams belong to the output's mixer, so a device
// switch carries whatever plays over to the new device without a gap.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_port.h"
#include "audio/decode/stream_factory.h"
#include "audio/output/output_engine.h"
#include "settings/settings.h"

namespace harkwell::audio {

class AudioEngine {
 public:
  // `saveSettings` writes the settings file (a device switch is a save point).
  AudioEngine(UiPort& port, Settings& settings, std::function<void()> saveSettings);

  // From the main window's creation handler; false (after telling the user)
  // when no device can be started, which ends the program's start.
  bool Start();
  // From the destruction handler: streams stop, the device is released.
  void Stop();

  // The enabled device named exactly `name`, or -1 (also for an empty name).
  int FindDeviceByName(std::string_view name);
  // The name of device `number`; empty for numbers below 1 or unknown ones.
  std::string DeviceNameOf(int number);
  // Restarts the output on device `number`; on failure falls back to the
  // default device when it can. Streams carry over either way.
  bool SwitchDevice(int number);

  // Command 237: the device popup menu; the chosen device is switched to.
  void ShowDeviceMenu();
  // Commands 5000..5099: switch to device (command - 5000), announced.
  void SwitchToDevice(int number);
  // Command 109's text: "Loaded: ...\nFailed: ...": the format families this
  // build decodes, and those it cannot with the reason, in the user's words.
  std::string PluginReport();
  void ShowPluginReport();

  // Takes the MIDI options of the settings record (SoundFont, voices,
  // interpolation) for the streams opened from now on.
  void RefreshStreamOptions();

  int DeviceNumber() const { return deviceNumber_; }
  OutputEngine& Output() { return output_; }
  // How streams are opened: network time-out and buffering, MIDI font.
  const OpenOptions& StreamOptions() const { return openOptions_; }

 private:
  OutputConfig Config() const;
  void CheckFormatFamilies();

  UiPort& port_;
  Settings& settings_;
  std::function<void()> saveSettings_;
  OutputEngine output_;
  OpenOptions openOptions_;
  int deviceNumber_ = OutputEngine::kDefaultDevice;
  std::vector<std::string> loadedFamilies_;
  std::vector<std::string> failedFamilies_;
  bool familiesChecked_ = false;
};

}  // namespace harkwell::audio
