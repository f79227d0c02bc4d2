// The effects as a module: the effect cycle keys (which parameter the arrows
// adjust), the effect toggles, the preset menu and its commands, and the
// effect settings applied when the window is created. The chain itself is
// installed on each output stream by the player.
#pragma once

#include <functional>
#include <memory>

#include "audio/chain/effect_chain.h"
#include "audio/cycle/effect_cycle.h"
#include "audio/cycle/effect_state.h"
#include "base/module.h"
#include "base/program_services.h"

namespace harkwell::audio {

// What the effects ask of the player: pitch, tempo and rate (ids 1..3) act
// on the stream that plays, and a live stream has no tempo.
struct StreamEffectTarget {
  std::function<void(int id, float value)> applyStreamParameter;
  std::function<bool()> isLive;
};

class EffectsModule final : public Module {
 public:
  explicit EffectsModule(ProgramServices& services);
  ~EffectsModule() override;

  std::string_view Name() const override { return "audio/chain"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<StartStep> StartSteps() override;

  void SetStreamTarget(StreamEffectTarget target) { target_ = std::move(target); }
  EffectChain& Chain() { return *chain_; }
  EffectState& State() { return *state_; }
  // A 3D audio failure (the SOFA file) is shown as an error box.
  void ReportSpatialAudioError(const ChainResult& result);

 private:
  void Cycle(int command, std::intptr_t lParam);
  void Toggle(int command, std::intptr_t lParam);
  void ShowPresetMenu(int command, std::intptr_t lParam);
  void Preset(int command, std::intptr_t lParam);
  void ApplyParameter(int id, float value);

  ProgramServices& services_;
  StreamEffectTarget target_;
  std::unique_ptr<EffectChain> chain_;
  std::unique_ptr<EffectState> state_;
  std::unique_ptr<EffectCycle> cycle_;
};

}  // namespace harkwell::audio
