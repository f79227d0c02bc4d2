// The toggle commands as a table of command, effect number and spoken name;
// the state word reports the switch after the change, since 3D audio can turn
// itself off again when it cannot start.
#include "audio/chain/effect_toggles.h"

namespace harkwell::audio {
namespace {

struct ToggleRow {
  int command;
  int effect;
  const char* name;
};

constexpr ToggleRow kToggles[] = {
    {kCommandToggleEcho, dsp_effect::kEcho, "Echo"},
    {kCommandToggleEqualizer, dsp_effect::kEqualizer, "EQ"},
    {kCommandToggleCompressor, dsp_effect::kCompressor, "Compressor"},
    {kCommandToggleStereoWidth, dsp_effect::kStereoWidth, "Stereo Width"},
    {kCommandToggleCenterCancel, dsp_effect::kCenterCancel, "Center Cancel"},
    {kCommandToggleConvolution, dsp_effect::kConvolution, "Convolution"},
    {kCommandToggleSpatialAudio, dsp_effect::kSpatialAudio, "3D Audio"},
};

}  // namespace

const char* ReverbAlgorithmName(int algorithm) {
  switch (algorithm) {
    case kReverbFreeverb: return "Freeverb";
    case kReverbDx8: return "DX8 Reverb";
    case kReverbI3dl2: return "I3DL2 Reverb";
    default: return "Off";
  }
}

ToggleOutcome RunEffectToggleCommand(EffectChain& chain, int command) {
  ToggleOutcome outcome;
  if (command == kCommandNextReverb) {
    chain.SetReverbAlgorithm((chain.ReverbAlgorithm() + 1) % 4);
    outcome.handled = true;
    outcome.announcement = std::string("Reverb: ") + ReverbAlgorithmName(chain.ReverbAlgorithm());
    return outcome;
  }
  for (const ToggleRow& row : kToggles) {
    if (row.command != command) continue;
    outcome.handled = true;
    outcome.spatialAudioError = chain.SetDspEnabled(row.effect, !chain.IsDspEnabled(row.effect)).spatialAudioError;
    outcome.announcement =
        std::string(row.name) + (chain.IsDspEnabled(row.effect) ? " enabled" : " disabled");
  }
  return outcome;
}

}  // namespace harkwell::audio
