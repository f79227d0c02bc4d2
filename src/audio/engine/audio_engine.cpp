// The audio engine's start-up, devices and format report.
#include "audio/engine/audio_engine.h"

#include "base/command_ids.h"
#include "audio/decode/format_families.h"
#include "i18n/localize.h"
#include "speech/speak.h"
#include "support/log.h"

namespace harkwell::audio {
namespace {

// Shown before the catalogue can be trusted to have a text for it: the first
// failure is reported in the wording it has everywhere.
constexpr const char* kEngineFailure = "Failed to initialize BASS audio library.";

// Joins with ", " ({"MP3", "FLAC"} gives "MP3, FLAC"); an empty list reads "(none)" so a report
// line is never blank.
std::string JoinedOrNone(const std::vector<std::string>& names) {
  if (names.empty()) return "(none)";
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

}  // namespace

AudioEngine::AudioEngine(UiPort& port, Settings& settings, std::function<void()> saveSettings)
    : port_(port), settings_(settings), saveSettings_(std::move(saveSettings)) {}

OutputConfig AudioEngine::Config() const { return {settings_.bufferSizeMs, settings_.updatePeriodMs}; }

bool AudioEngine::Start() {
  deviceNumber_ = FindDeviceByName(settings_.deviceName);
  // A default result for a non-empty name means the named device is not listed.
  if (deviceNumber_ == OutputEngine::kDefaultDevice && !settings_.deviceName.empty()) {
    // The named device is gone: the default plays, silently, and the name is
    // dropped at the next save.
    LogFormat("AUDIO", "Device \"%s\" not found, using the default", settings_.deviceName.c_str());
    settings_.deviceName.clear();
  }
  // A failing named device gets one retry on the default; a failing default ends the start.
  if (output_.Start(deviceNumber_, Config()) != AudioError::Ok) {
    if (deviceNumber_ == OutputEngine::kDefaultDevice) {
      port_.ShowMessage(kEngineFailure, "Harkwell", MessageIcon::Error);
      return false;
    }
    if (output_.Start(OutputEngine::kDefaultDevice, Config()) != AudioError::Ok) {
      // The default also failed after the named device did; this message is localised, unlike the
      // one above.
      port_.ShowMessage(Localize(kEngineFailure), "Harkwell", MessageIcon::Error);
      return false;
    }
    // Logged before the name is cleared so the message still shows which device failed.
    LogFormat("AUDIO", "Device \"%s\" did not start, using the default", settings_.deviceName.c_str());
    deviceNumber_ = OutputEngine::kDefaultDevice;
    settings_.deviceName.clear();
  }
  // Copies the MIDI settings into the options for streams opened later.
  RefreshStreamOptions();
  return true;
}

void AudioEngine::RefreshStreamOptions() {
  openOptions_.midi.soundFont = settings_.soundFont;
  openOptions_.midi.voiceLimit = settings_.midiMaxVoices;
  openOptions_.midi.sincInterpolation = settings_.midiSincInterpolation;
}

void AudioEngine::Stop() { output_.Release(); }

// Asked of FFmpeg when the report is first wanted: nothing else needs the
// answer, and start-up stays short.
void AudioEngine::CheckFormatFamilies() {
  // The flag is set before the check, so it runs once even when it finds no family.
  if (familiesChecked_) return;
  familiesChecked_ = true;
  for (const FormatFamilyStatus& family : audio::CheckFormatFamilies(openOptions_.midi)) {
    (family.decodes ? loadedFamilies_ : failedFamilies_).push_back(FormatFamilyText(family));
  }
}

int AudioEngine::FindDeviceByName(std::string_view name) {
  if (name.empty()) return OutputEngine::kDefaultDevice;
  for (const OutputDevice& device : output_.Devices()) {
    // The first enabled device with exactly that name wins; a disabled one of the same name is
    // passed over.
    if (device.enabled && device.name == name) return device.number;
  }
  return OutputEngine::kDefaultDevice;
}

std::string AudioEngine::DeviceNameOf(int number) {
  // Numbers below 1, the default's -1 among them, name no device.
  if (number < 1) return {};
  for (const OutputDevice& device : output_.Devices()) {
    if (device.number == number) return device.name;
  }
  return {};
}

bool AudioEngine::SwitchDevice(int number) {
  if (output_.Start(number, Config()) == AudioError::Ok) {
    deviceNumber_ = number;
    settings_.deviceName = DeviceNameOf(number);
    return true;
  }
  // A failed switch retries the default unless that was the failed one; if the retry fails too,
  // the device number and saved name stay unchanged. The result is false either way.
  if (number != OutputEngine::kDefaultDevice && output_.Start(OutputEngine::kDefaultDevice, Config()) == AudioError::Ok) {
    deviceNumber_ = OutputEngine::kDefaultDevice;
    settings_.deviceName.clear();
  }
  return false;
}

void AudioEngine::ShowDeviceMenu() {
  std::vector<PopupMenuEntry> entries;
  for (const OutputDevice& device : output_.Devices()) {
    // Devices numbered beyond the command range are left out, so kDeviceFirst plus the number
    // stays within kDeviceLast.
    if (!device.enabled || device.number > command::kDeviceLast - command::kDeviceFirst) continue;
    // While the default plays, the device the driver marks as default gets the tick.
    const bool current = device.number == deviceNumber_ ||
                         (deviceNumber_ == OutputEngine::kDefaultDevice && device.isDefault);
    PopupMenuEntry entry;
    entry.command = command::kDeviceFirst + device.number;
    entry.text = device.name;
    entry.checked = current;
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) {
    Speak(Localize("No audio devices found"), true);
    return;
  }
  const int chosen = port_.ShowPopupMenu(entries);
  if (chosen >= command::kDeviceFirst && chosen <= command::kDeviceLast) SwitchToDevice(chosen - command::kDeviceFirst);
}

void AudioEngine::SwitchToDevice(int number) {
  if (number < 1) return;
  const std::string name = DeviceNameOf(number);
  if (name.empty()) return;  // no longer in the list
  if (!SwitchDevice(number)) {
    Speak(Localize("Failed to switch audio device"), true);
    return;
  }
  // The name looked up before the switch is saved, and settings are written only after a
  // successful switch.
  settings_.deviceName = name;
  saveSettings_();
  Speak(Localize("Switched to ") + name, true);
}

std::string AudioEngine::PluginReport() {
  // The first report runs the format check; later ones reuse its lists.
  CheckFormatFamilies();
  return "Loaded: " + JoinedOrNone(loadedFamilies_) + "\nFailed: " + JoinedOrNone(failedFamilies_);
}

void AudioEngine::ShowPluginReport() {
  port_.ShowMessage(PluginReport(), Localize("Loaded Plugins"), MessageIcon::Information);
}

}  // namespace harkwell::audio
