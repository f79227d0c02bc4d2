// The effect parameter table as data, and the clamping every setter of an
// effect value goes through.
#include "audio/effects/effect_parameters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace harkwell::audio {
namespace {

using G = EffectGroup;

// Each row lists id, name, suffix, minimum, maximum, step, default and group, in that order. Rows
// must stay in identifier order because FindEffectParameter indexes this array directly by id.
constexpr std::array<EffectParameterInfo, effect_parameter::kCount> kTable{{
    {0, "Volume", "%", 0.0f, 4.0f, 0.02f, 1.0f, G::kStream},
    {1, "Pitch", " semitones", -12.0f, 12.0f, 1.0f, 0.0f, G::kStream},
    {2, "Tempo", "%", -75.0f, 200.0f, 5.0f, 0.0f, G::kStream},
    {3, "Rate", "x", 0.25f, 4.0f, 0.01f, 1.0f, G::kStream},
    {4, "Reverb Mix", "%", 0.0f, 100.0f, 5.0f, 30.0f, G::kReverb},
    {5, "Reverb Room", "%", 0.0f, 100.0f, 5.0f, 50.0f, G::kReverb},
    {6, "Reverb Damp", "%", 0.0f, 100.0f, 5.0f, 50.0f, G::kReverb},
    {7, "DX8 Reverb Time", "ms", 1.0f, 3000.0f, 100.0f, 1000.0f, G::kReverb},
    {8, "DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, 0.5f, G::kReverb},
    {9, "DX8 Reverb Mix", "dB", -96.0f, 0.0f, 3.0f, -10.0f, G::kReverb},
    {10, "I3DL2 Room", "mB", -10000.0f, 0.0f, 500.0f, -1000.0f, G::kReverb},
    {11, "I3DL2 Decay", "s", 0.1f, 20.0f, 0.5f, 1.49f, G::kReverb},
    {12, "I3DL2 Diffusion", "%", 0.0f, 100.0f, 5.0f, 100.0f, G::kReverb},
    {13, "I3DL2 Density", "%", 0.0f, 100.0f, 5.0f, 100.0f, G::kReverb},
    {14, "Echo Delay", "ms", 10.0f, 2000.0f, 50.0f, 300.0f, G::kEcho},
    {15, "Echo Feedback", "%", 0.0f, 90.0f, 5.0f, 40.0f, G::kEcho},
    {16, "Echo Mix", "%", 0.0f, 100.0f, 5.0f, 30.0f, G::kEcho},
    {17, "EQ Preamp", "dB", -15.0f, 0.0f, 1.0f, 0.0f, G::kEqualizer},
    {18, "EQ Bass", "dB", -15.0f, 15.0f, 1.0f, 0.0f, G::kEqualizer},
    {19, "EQ Mid", "dB", -15.0f, 15.0f, 1.0f, 0.0f, G::kEqualizer},
    {20, "EQ Treble", "dB", -15.0f, 15.0f, 1.0f, 0.0f, G::kEqualizer},
    {21, "Comp Threshold", "dB", -60.0f, 0.0f, 3.0f, -20.0f, G::kCompressor},
    {22, "Comp Ratio", ":1", 1.0f, 20.0f, 1.0f, 4.0f, G::kCompressor},
    {23, "Comp Attack", "ms", 0.01f, 500.0f, 10.0f, 20.0f, G::kCompressor},
    {24, "Comp Release", "ms", 10.0f, 2000.0f, 50.0f, 200.0f, G::kCompressor},
    {25, "Comp Gain", "dB", -20.0f, 20.0f, 1.0f, 0.0f, G::kCompressor},
    {26, "Stereo Width", "%", 0.0f, 200.0f, 10.0f, 100.0f, G::kStereoWidth},
    {27, "Center Cancel", "%", -100.0f, 100.0f, 10.0f, 0.0f, G::kCenterCancel},
    {28, "Conv Mix", "%", 0.0f, 100.0f, 5.0f, 50.0f, G::kConvolution},
    {29, "Conv Gain", "dB", -20.0f, 20.0f, 1.0f, 0.0f, G::kConvolution},
    {30, "3D Blend", "%", 0.0f, 100.0f, 5.0f, 100.0f, G::kSpatial},
    {31, "3D Width", " deg", 15.0f, 90.0f, 5.0f, 45.0f, G::kSpatial},
    {32, "3D Rotation", " deg", -180.0f, 180.0f, 5.0f, 0.0f, G::kSpatial},
    {33, "3D Mode", "", 0.0f, 1.0f, 1.0f, 0.0f, G::kSpatial},
    {34, "3D Rear Speaker", "", 0.0f, 1.0f, 1.0f, 1.0f, G::kSpatial},
    {35, "3D Listener X", "", -50.0f, 50.0f, 1.0f, 0.0f, G::kSpatial},
    {36, "3D Listener Y", "", -50.0f, 50.0f, 1.0f, 0.0f, G::kSpatial},
    {37, "3D Listener Z", "", -50.0f, 50.0f, 1.0f, 0.0f, G::kSpatial},
}};

// Volume without amplification stops at 100 %.
constexpr float kUnamplifiedVolumeMaximum = 1.0f;

}  // namespace

// The span views a static constexpr array, so it stays valid for the whole program.
std::span<const EffectParameterInfo> EffectParameterTable() { return kTable; }

// The range check comes first, so any id below 0 or at or above kCount gives nullptr instead of
// indexing past the array.
const EffectParameterInfo* FindEffectParameter(int id) {
  if (id < 0 || id >= effect_parameter::kCount) return nullptr;
  return &kTable[static_cast<std::size_t>(id)];
}

// Unknown ids give 0, which also makes ClampEffectParameter return 0 for them.
float EffectParameterMaximum(int id, bool allowAmplify) {
  const EffectParameterInfo* row = FindEffectParameter(id);
  if (row == nullptr) return 0.0f;
  // Only the volume row changes with allowAmplify: 2.5 clamps to 1.0 without amplification and
  // stays 2.5 with it (the row allows up to 4.0).
  if (id == effect_parameter::kVolume && !allowAmplify) return kUnamplifiedVolumeMaximum;
  return row->maximum;
}

float ClampEffectParameter(int id, float value, bool allowAmplify) {
  const EffectParameterInfo* row = FindEffectParameter(id);
  if (row == nullptr) return 0.0f;
  // This check must come before std::clamp, because every comparison with NaN is false and
  // std::clamp would return NaN unchanged. Infinities need no such case, since they clamp to the
  // bounds.
  if (std::isnan(value)) return row->defaultValue;
  // For example, Echo Feedback 120 gives 90, and Tempo -100 gives -75.
  return std::clamp(value, row->minimum, EffectParameterMaximum(id, allowAmplify));
}

// Unlike ClampEffectParameter, this needs no value, only the row.
float EffectParameterDefault(int id) {
  const EffectParameterInfo* row = FindEffectParameter(id);
  return row == nullptr ? 0.0f : row->defaultValue;
}

}  // namespace harkwell::audio
