// The effect toggle commands (Ctrl+5 .. Ctrl+0, Ctrl+-, Ctrl+=): each flips
// one DSP effect on the chain, or steps the reverb algorithm, and gives the
// text to speak (English, not localized, interrupting).
#pragma once

#include <string>

#include "audio/chain/effect_chain.h"

namespace harkwell::audio {

inline constexpr int kCommandNextReverb = 244;
inline constexpr int kCommandToggleEcho = 245;
inline constexpr int kCommandToggleEqualizer = 246;
inline constexpr int kCommandToggleCompressor = 247;
inline constexpr int kCommandToggleStereoWidth = 248;
inline constexpr int kCommandToggleCenterCancel = 249;
inline constexpr int kCommandToggleSpatialAudio = 251;
inline constexpr int kCommandToggleConvolution = 252;

struct ToggleOutcome {
  bool handled = false;      // false for a command that is not a toggle
  std::string announcement;  // e.g. "Echo enabled", "Reverb: Freeverb"
  // Set when 3D audio could not start (shown in a message box captioned
  // "3D Audio Error"); the announcement then says "3D Audio disabled".
  std::string spatialAudioError;
};

ToggleOutcome RunEffectToggleCommand(EffectChain& chain, int command);

// "Off", "Freeverb", "DX8 Reverb" or "I3DL2 Reverb".
const char* ReverbAlgorithmName(int algorithm);

}  // namespace harkwell::audio
