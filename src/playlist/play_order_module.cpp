// Shuffle and repeat.
#include "playlist/play_order_module.h"

#include "base/command_ids.h"
#include "base/ui_port.h"
#include "i18n/localize.h"
#include "settings/settings_store.h"
#include "speech/speak.h"

namespace harkwell {

// Each route names the same command id twice, and its handler ignores both of its arguments.
std::vector<CommandRoute> PlayOrderModule::Commands() {
  return {
      {command::kShuffle, command::kShuffle, [this](int, std::intptr_t) { ToggleShuffle(); }},
      {command::kRepeat, command::kRepeat, [this](int, std::intptr_t) { CycleRepeat(); }},
  };
}

std::vector<StartStep> PlayOrderModule::StartSteps() {
  // At the timers stage the Shuffle menu check is set from the stored setting, so it matches
  // before the key is first pressed.
  return {{StartStage::kTimers, [this] {
             services_.port.SetMenuCheck(command::kShuffle, services_.settings.Values().shuffle);
             return true;
           }}};
}

void PlayOrderModule::ToggleShuffle() {
  Settings& settings = services_.settings.Values();
  // The setting is flipped before the announcement, so the spoken text and the menu check both
  // show the new state.
  settings.shuffle = !settings.shuffle;
  Speak(Localize(settings.shuffle ? "Shuffle on" : "Shuffle off"), true);
  services_.port.SetMenuCheck(command::kShuffle, settings.shuffle);
  services_.settings.Save();
}

void PlayOrderModule::CycleRepeat() {
  Settings& settings = services_.settings.Values();
  // Repeat steps through 0, 1, 2 and back; from 2, (2 + 1) % 3 gives 0, announced as "Repeat off".
  settings.repeatMode = (settings.repeatMode + 1) % 3;
  static constexpr const char* kAnnouncements[] = {"Repeat off", "Repeat track", "Repeat all"};
  Speak(Localize(kAnnouncements[settings.repeatMode]), true);
  // Unlike shuffle, no menu check is updated here; only the setting is saved.
  services_.settings.Save();
}

}  // namespace harkwell
