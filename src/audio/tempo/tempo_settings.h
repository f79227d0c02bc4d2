// The options each tempo algorithm reads, mirrored from the program's settings
// record so this library does not depend on the settings module. Defaults are
// the settings file's own defaults.
#pragma once

namespace harkwell::audio {

struct SoundTouchSettings {
  bool antiAliasFilter = true;
  int aaFilterLength = 32;  // taps, 8..128; other values keep the library's
  bool quickAlgorithm = false;
  int sequenceMs = 82;      // 0 = automatic
  int seekWindowMs = 28;    // 0 = automatic
  int overlapMs = 8;        // 0 = the library's default
  bool preventClick = false;
};

struct SpeedySettings {
  bool nonlinearSpeedup = true;
};

struct SignalsmithSettings {
  int preset = 0;             // 0 default quality, 1 cheaper
  int tonalityLimitHz = 0;    // 0 = no limit
};

struct TempoSettings {
  SoundTouchSettings soundTouch;
  SpeedySettings speedy;
  SignalsmithSettings signalsmith;
};

}  // namespace harkwell::audio
