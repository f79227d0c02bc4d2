// The Options dialog's commands and its actions on the settings.
#include "options/options_module.h"

#include <algorithm>

#include "base/audio_options.h"
#include "base/command_ids.h"
#include "base/module_set.h"
#include "base/ui_port.h"
#include "db/library_database.h"
#include "i18n/localize.h"
#include "i18n/ui_language.h"
#include "options/layout_audit.h"
#include "settings/settings_store.h"
#include "settings/user_folders.h"
#include "speech/speak.h"

namespace harkwell {

// Keeps `services` by reference, so the module must not outlive it. The environment lookup is
// stored for Open, which uses it to find the user's music folder.
OptionsModule::OptionsModule(ProgramServices& services, EnvironmentLookup environment)
    : services_(services), environment_(std::move(environment)) {}

// Both routes ignore their int and pointer arguments. The Options command asks the UI port to show
// dialog kOptions, and the audit command opens the read-only report viewer.
std::vector<CommandRoute> OptionsModule::Commands() {
  return {
      {command::kOptions, command::kOptions,
       [this](int, std::intptr_t) { services_.port.ShowDialog(dialog::kOptions); }},
      {command::kAuditDialogLayout, command::kAuditDialogLayout, [this](int, std::intptr_t) { ShowLayoutAudit(); }},
  };
}

std::vector<int> OptionsModule::Dialogs() const { return {dialog::kOptions}; }

// Writes to the settings before reading them: an empty recording path is filled in first. Without
// an AudioOptions module the form gets an empty device list and current device -1.
OptionsForm OptionsModule::Open() {
  Settings& settings = services_.settings.Values();
  if (settings.recordingPath.empty()) settings.recordingPath = UserFolder("MUSIC", "Music", environment_).string();
  std::vector<OutputDeviceChoice> devices;
  int current = -1;
  if (AudioOptions* audio = services_.modules.Find<AudioOptions>()) {
    devices = audio->OutputDevices();
    current = audio->CurrentOutputDevice();
  }
  return ReadOptions(settings, devices, current);
}

// `before` is a full copy taken before ApplyOptions changes the settings, so the audio module can
// compare the old values with the new ones.
void OptionsModule::Confirm(const OptionsForm& form, const std::function<void()>& translateMenus) {
  Settings& settings = services_.settings.Values();
  const Settings before = settings;
  const OptionsOutcome outcome = ApplyOptions(form, settings);
  // Without an audio module, nothing else enforces the amplify switch, so the stored volume is
  // capped here. For example, 2.5 becomes 1.0 when allowAmplify is off.
  if (AudioOptions* audio = services_.modules.Find<AudioOptions>()) {
    audio->ApplyChangedOptions(before, outcome.chosenDevice);
  } else if (!settings.allowAmplify) {
    // Nothing plays yet; the volume the sound output starts with must obey too.
    settings.volume = std::min(settings.volume, 1.0);
  }
  if (outcome.languageChanged) {
    SetUiLanguage(settings.language);
    // The callback may be empty, so it is tested before the call.
    if (translateMenus) translateMenus();
    services_.port.ShowMessage(Localize("Language change will fully apply after restart."), "Harkwell",
                               MessageIcon::Information);
  }
  // Saved last, so the file holds everything above, including the volume cap.
  services_.settings.Save();
}

void OptionsModule::ResetListOrder() {
  ResetRadioFavoriteOrder();
  ResetPodcastOrder();
  Speak(Localize("Order reset to alphabetical"), true);
}

// With an audio module present, the path is only handed to LoadImpulseResponse, and this method
// writes no settings field itself. A failed load returns before Save, so nothing is written to the
// file.
bool OptionsModule::UseImpulseResponse(const std::string& path) {
  Settings& settings = services_.settings.Values();
  if (AudioOptions* audio = services_.modules.Find<AudioOptions>()) {
    if (!audio->LoadImpulseResponse(path)) {
      services_.port.ShowMessage(Localize("The impulse response file could not be read.") + "\n" + path, "Harkwell",
                                 MessageIcon::Warning);
      return false;
    }
  } else {
    // Loaded with the other effect settings when the sound output starts.
    settings.convolutionImpulseResponse = path;
  }
  services_.settings.Save();
  return true;
}

std::string OptionsModule::LayoutAudit() const { return DialogLayoutAudit(); }

// Shows the audit text in the shared text viewer dialog, read-only.
void OptionsModule::ShowLayoutAudit() {
  TextPrompt viewer;
  viewer.dialogId = dialog::kTextViewer;
  viewer.caption = Localize("Layout audit");
  viewer.text = LayoutAudit();
  viewer.readOnly = true;
  services_.port.AskText(viewer);
}

}  // namespace harkwell
