// A settings record and an effect state whose hooks record what was spoken
// and applied, for driving the cycle and the presets like the keys do.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "audio/cycle/effect_state.h"
#include "settings/settings.h"

namespace harkwell::audio::testing {

struct RecordingEffects {
  Settings settings;
  bool live = false;
  std::vector<std::string> spoken;
  int notInterrupting = 0;  // every announcement here should interrupt
  std::vector<std::pair<int, float>> applied;
  std::vector<int> reverbAlgorithms;
  EffectState state{settings, EffectHooks{
                                  [this](int id, float value) { applied.emplace_back(id, value); },
                                  {},
                                  [this](int algorithm) { reverbAlgorithms.push_back(algorithm); },
                                  [this] { return live; },
                                  [this](std::string_view text, bool interrupt) {
                                    spoken.emplace_back(text);
                                    if (!interrupt) ++notInterrupting;
                                  },
                              }};
};

}  // namespace harkwell::audio::testing
