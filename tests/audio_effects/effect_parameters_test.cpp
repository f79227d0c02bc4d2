// The effect parameter table: rows as the program names them, and clamping.
#include "audio/effects/effect_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace harkwell::audio {
namespace {

// Requires one row per id, with ids equal to their position, sane ranges and a positive step. The
// address check holds only if the returned table refers to the same rows FindEffectParameter
// points into.
TEST(EffectParameterTable, RowsAreConsistentAndInCycleOrder) {
  const auto table = EffectParameterTable();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(effect_parameter::kCount));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const EffectParameterInfo& row = table[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.id, static_cast<int>(i));
    EXPECT_LT(row.minimum, row.maximum);
    EXPECT_GE(row.defaultValue, row.minimum);
    EXPECT_LE(row.defaultValue, row.maximum);
    EXPECT_GT(row.step, 0.0f);
    EXPECT_EQ(FindEffectParameter(row.id), &row);
  }
}

// Spot-checks rows from each group by id, including the exact suffix strings.
TEST(EffectParameterTable, SampleRowsMatchTheirDefinitions) {
  struct Row {
    int id;
    std::string name, suffix;
    float minimum, maximum, step, defaultValue;
    EffectGroup group;
  };
  const Row rows[] = {
      {0, "Volume", "%", 0, 4, 0.02f, 1, EffectGroup::kStream},
      {1, "Pitch", " semitones", -12, 12, 1, 0, EffectGroup::kStream},
      {8, "DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, 0.5f, EffectGroup::kReverb},
      {11, "I3DL2 Decay", "s", 0.1f, 20, 0.5f, 1.49f, EffectGroup::kReverb},
      {23, "Comp Attack", "ms", 0.01f, 500, 10, 20, EffectGroup::kCompressor},
      {27, "Center Cancel", "%", -100, 100, 10, 0, EffectGroup::kCenterCancel},
      {31, "3D Width", " deg", 15, 90, 5, 45, EffectGroup::kSpatial},
      {37, "3D Listener Z", "", -50, 50, 1, 0, EffectGroup::kSpatial},
  };
  for (const Row& expected : rows) {
    const EffectParameterInfo* row = FindEffectParameter(expected.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, expected.name);
    EXPECT_EQ(row->suffix, expected.suffix);
    EXPECT_FLOAT_EQ(row->minimum, expected.minimum);
    EXPECT_FLOAT_EQ(row->maximum, expected.maximum);
    EXPECT_FLOAT_EQ(row->step, expected.step);
    EXPECT_FLOAT_EQ(row->defaultValue, expected.defaultValue);
    EXPECT_EQ(row->group, expected.group);
  }
}

TEST(EffectParameterTable, ClampsIntoTheRowRange) {
  using namespace effect_parameter;
  // 250 is clamped to the row's maximum of 100, and −40 to the bass minimum of −15; an in-range
  // 3.25 stays unchanged.
  EXPECT_FLOAT_EQ(ClampEffectParameter(kCenterCancel, 250.0f), 100.0f);
  EXPECT_FLOAT_EQ(ClampEffectParameter(kEqBass, -40.0f), -15.0f);
  EXPECT_FLOAT_EQ(ClampEffectParameter(kI3dl2Decay, 3.25f), 3.25f);
  // The third argument decides whether volume may go above 1: 3 is kept when it is true and capped
  // to 1 when it is false.
  EXPECT_FLOAT_EQ(ClampEffectParameter(kVolume, 3.0f, true), 3.0f);
  EXPECT_FLOAT_EQ(ClampEffectParameter(kVolume, 3.0f, false), 1.0f);
  // Infinity is clamped to the row's maximum, 2000.
  EXPECT_FLOAT_EQ(ClampEffectParameter(kEchoDelay, INFINITY), 2000.0f);
  // A "nan" read from a preset must not reach the sound.
  EXPECT_FLOAT_EQ(ClampEffectParameter(kReverbMix, NAN), 30.0f);
  // Ids below 0 or at kCount have no row, and clamping an unknown id yields 0.
  EXPECT_EQ(FindEffectParameter(-1), nullptr);
  EXPECT_EQ(FindEffectParameter(kCount), nullptr);
  EXPECT_FLOAT_EQ(ClampEffectParameter(kCount, 5.0f), 0.0f);
}

}  // namespace
}  // namespace harkwell::audio
