// The effect commands: cycle, toggles and presets.
#include "audio/chain/effects_module.h"

#include "audio/chain/effect_toggles.h"
#include "audio/cycle/effect_presets.h"
#include "audio/cycle/preset_menu.h"
#include "base/command_ids.h"
#include "base/ui_port.h"
#include "i18n/localize.h"
#include "settings/settings_store.h"
#include "speech/speak.h"

namespace harkwell::audio {
namespace {

// Passed as the first TextPrompt field when Preset asks for the name of a new preset.
constexpr int kPresetNameDialog = 915;

// Only the command and text are set; every other field keeps the PopupMenuEntry default.
PopupMenuEntry MenuEntry(int command, const std::string& text) {
  PopupMenuEntry entry;
  entry.command = command;
  entry.text = text;
  return entry;
}

// The preset menu's flat description, with its submenu, as popup entries.
std::vector<PopupMenuEntry> PresetPopup(const std::vector<PresetMenuItem>& items) {
  std::vector<PopupMenuEntry> entries;
  // Items go to the list that target points at: the top level, or, between kSubmenuStart and
  // kSubmenuEnd, the submenu of the last top-level entry.
  std::vector<PopupMenuEntry>* target = &entries;
  for (const PresetMenuItem& item : items) {
    switch (item.kind) {
      case PresetMenuItem::Kind::kCommand: target->push_back(MenuEntry(item.command, item.label)); break;
      case PresetMenuItem::Kind::kDisabled: {
        // A greyed line carries command -1, so choosing it cannot reach Preset.
        PopupMenuEntry greyed = MenuEntry(-1, item.label);
        greyed.enabled = false;
        target->push_back(std::move(greyed));
        break;
      }
      // A default-constructed entry stands for a separator.
      case PresetMenuItem::Kind::kSeparator: target->push_back(PopupMenuEntry{}); break;
      case PresetMenuItem::Kind::kSubmenuStart:
        // The submenu heading gets command 0 and is always added at the top level. The items after
        // it go into its submenu until kSubmenuEnd points target back at entries.
        entries.push_back(MenuEntry(0, item.label));
        target = &entries.back().submenu;
        break;
      case PresetMenuItem::Kind::kSubmenuEnd: target = &entries; break;
    }
  }
  return entries;
}

}  // namespace

// The hooks capture this and use chain_ and target_. chain_ is declared before state_, so it
// already exists when EffectState is built. The live-stream hook answers false until
// SetStreamTarget supplies isLive.
EffectsModule::EffectsModule(ProgramServices& services)
    : services_(services),
      chain_(std::make_unique<EffectChain>()),
      // The state keeps and announces the values; the chain applies them to
      // whatever stream it is installed on.
      state_(std::make_unique<EffectState>(
          services.settings.Values(),
          EffectHooks{[this](int id, float value) { ApplyParameter(id, value); },
                      [this](int effect, bool enabled) { ReportSpatialAudioError(chain_->SetDspEnabled(effect, enabled)); },
                      [this](int algorithm) { chain_->SetReverbAlgorithm(algorithm); },
                      [this] { return target_.isLive && target_.isLive(); },
                      {}})),
      cycle_(std::make_unique<EffectCycle>(*state_)) {}

EffectsModule::~EffectsModule() = default;

std::vector<CommandRoute> EffectsModule::Commands() {
  // Each route covers an inclusive range of commands. Toggle ignores numbers in its ranges that
  // RunEffectToggleCommand does not handle.
  return {
      Route(command::kPreviousEffect, command::kEffectMaximum, this, &EffectsModule::Cycle),
      Route(command::kToggleVolume, command::kToggleVolume + 3, this, &EffectsModule::Cycle),
      Route(command::kToggleReverb, command::kToggleReverb + 5, this, &EffectsModule::Toggle),
      Route(command::kToggle3dAudio, command::kToggleConvolution, this, &EffectsModule::Toggle),
      Route(command::kPresetMenu, command::kPresetMenu, this, &EffectsModule::ShowPresetMenu),
      Route(command::kPresetLoadFirst, command::kPresetSave, this, &EffectsModule::Preset),
  };
}

std::vector<StartStep> EffectsModule::StartSteps() {
  // The unset parameters are filled before the settings are applied, so the chain receives a value
  // for each of them. The step always reports success; a 3D audio failure only shows the error
  // box.
  return {{StartStage::kEffects, [this] {
             services_.settings.LoadEffectSettings();
             EffectChain::FillUnsetParameters(services_.settings.Values());
             ReportSpatialAudioError(chain_->ApplyEffectSettings(services_.settings.Values()));
             return true;
           }}};
}

void EffectsModule::Cycle(int command, std::intptr_t) { cycle_->HandleCommand(command); }

void EffectsModule::Toggle(int command, std::intptr_t) {
  const ToggleOutcome outcome = RunEffectToggleCommand(*chain_, command);
  if (!outcome.handled) return;
  // The settings are stored only after a real toggle, so unknown numbers change nothing.
  chain_->StoreEffectSettings(services_.settings.Values());
  Speak(outcome.announcement, true);
  if (!outcome.spatialAudioError.empty()) {
    services_.port.ShowMessage(outcome.spatialAudioError, Localize("3D Audio Error"), MessageIcon::Error);
  }
}

void EffectsModule::ShowPresetMenu(int, std::intptr_t) {
  const std::vector<std::string> names = ListPresets(services_.settings.Document());
  // Cancelling, the submenu heading (0) and greyed lines (-1) all fall outside the preset range
  // and are ignored.
  const int chosen = services_.port.ShowPopupMenu(PresetPopup(BuildPresetMenu(names)));
  // The menu holds only preset commands.
  if (chosen >= command::kPresetLoadFirst && chosen <= command::kPresetSave) Preset(chosen, 0);
}

void EffectsModule::Preset(int command, std::intptr_t) {
  if (command == command::kPresetSave) {
    const std::optional<std::string> typed = services_.port.AskText(
        TextPrompt{kPresetNameDialog, Localize("Save Effect Preset"), Localize("Preset &name:"), "", false, 127});
    // The settings file is saved only when a name was typed and SaveTypedPreset reports success.
    if (typed && SaveTypedPreset(*typed, services_.settings.Document(), *state_)) services_.settings.Save();
    return;
  }
  if (HandlePresetCommand(command, services_.settings.Document(), *state_)) services_.settings.Save();
}

void EffectsModule::ApplyParameter(int id, float value) {
  // Ids 1 to 3 bypass the chain and go to the player's stream. They are dropped while no target is
  // set.
  if (id >= 1 && id <= 3) {
    if (target_.applyStreamParameter) target_.applyStreamParameter(id, value);
    return;
  }
  chain_->SetEffectParameter(id, value);
}

void EffectsModule::ReportSpatialAudioError(const ChainResult& result) {
  // Nothing is shown when the result is ok.
  if (!result.ok()) services_.port.ShowMessage(result.spatialAudioError, Localize("3D Audio Error"), MessageIcon::Error);
}

}  // namespace harkwell::audio
