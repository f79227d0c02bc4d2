// The effect parameter table: every adjustable sound property (four stream
// effects and the DSP effects' parameters) as one row of name, unit suffix,
// range, step, default and group. Effects take their defaults and ranges here.
#pragma once

#include <cstddef>
#include <span>

namespace harkwell::audio {

// Group of a row: the stream effects, or the number of the DSP effect.
enum class EffectGroup : int {
  kStream = -1,
  kReverb = 0,
  kEcho = 1,
  kEqualizer = 2,
  kCompressor = 3,
  kStereoWidth = 4,
  kCenterCancel = 5,
  kConvolution = 6,
  kSpatial = 7,
};

struct EffectParameterInfo {
  int id;
  const char* name;    // spoken name, UTF-8
  const char* suffix;  // printed right after the number; "" for none
  float minimum;
  float maximum;
  float step;
  float defaultValue;
  EffectGroup group;
};

// Identifiers: equal to the row index, which is also the cycle order.
namespace effect_parameter {
inline constexpr int kVolume = 0;
inline constexpr int kPitch = 1;
inline constexpr int kTempo = 2;
inline constexpr int kRate = 3;
inline constexpr int kReverbMix = 4;
inline constexpr int kReverbRoom = 5;
inline constexpr int kReverbDamp = 6;
inline constexpr int kDx8ReverbTime = 7;
inline constexpr int kDx8HfRatio = 8;
inline constexpr int kDx8ReverbMix = 9;
inline constexpr int kI3dl2Room = 10;
inline constexpr int kI3dl2Decay = 11;
inline constexpr int kI3dl2Diffusion = 12;
inline constexpr int kI3dl2Density = 13;
inline constexpr int kEchoDelay = 14;
inline constexpr int kEchoFeedback = 15;
inline constexpr int kEchoMix = 16;
inline constexpr int kEqPreamp = 17;
inline constexpr int kEqBass = 18;
inline constexpr int kEqMid = 19;
inline constexpr int kEqTreble = 20;
inline constexpr int kCompThreshold = 21;
inline constexpr int kCompRatio = 22;
inline constexpr int kCompAttack = 23;
inline constexpr int kCompRelease = 24;
inline constexpr int kCompGain = 25;
inline constexpr int kStereoWidth = 26;
inline constexpr int kCenterCancel = 27;
inline constexpr int kConvMix = 28;
inline constexpr int kConvGain = 29;
inline constexpr int k3dBlend = 30;
inline constexpr int k3dWidth = 31;
inline constexpr int k3dRotation = 32;
inline constexpr int k3dMode = 33;
inline constexpr int k3dRearSpeaker = 34;
inline constexpr int k3dListenerX = 35;
inline constexpr int k3dListenerY = 36;
inline constexpr int k3dListenerZ = 37;
inline constexpr int kCount = 38;
}  // namespace effect_parameter

// All rows in identifier order.
std::span<const EffectParameterInfo> EffectParameterTable();

// The row of `id`, or nullptr for an identifier outside the table.
const EffectParameterInfo* FindEffectParameter(int id);

// The volume's upper limit depends on whether amplification is allowed (the
// row's maximum) or not (1.0 = 100 %); every other row keeps its maximum.
float EffectParameterMaximum(int id, bool allowAmplify);

// Clamps `value` into the row's range. A value that is not a number (a preset
// file can hold "nan") becomes the row's default rather than reaching the
// sound; an unknown identifier gives 0.
float ClampEffectParameter(int id, float value, bool allowAmplify = true);

// The row's default, or 0 for an unknown identifier.
float EffectParameterDefault(int id);

}  // namespace harkwell::audio
