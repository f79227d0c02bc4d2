// Settings record to tempo-processor options.
#include "player/tempo_options.h"

namespace harkwell {

// Copies each tempo setting field by field into the SoundTouch, speedy and Signalsmith option
// groups, with no checking or clamping, so stored values reach the processors as they are; a
// setting missing here keeps the options' default.
audio::TempoSettings TempoSettingsOf(const Settings& settings) {
  audio::TempoSettings options;
  options.soundTouch.antiAliasFilter = settings.soundTouchAntiAliasFilter;
  options.soundTouch.aaFilterLength = settings.soundTouchAntiAliasFilterLength;
  options.soundTouch.quickAlgorithm = settings.soundTouchQuickAlgorithm;
  options.soundTouch.sequenceMs = settings.soundTouchSequenceMs;
  options.soundTouch.seekWindowMs = settings.soundTouchSeekWindowMs;
  options.soundTouch.overlapMs = settings.soundTouchOverlapMs;
  options.soundTouch.preventClick = settings.soundTouchPreventClick;
  options.speedy.nonlinearSpeedup = settings.speedyNonlinearSpeedup;
  options.signalsmith.preset = settings.signalsmithPreset;
  options.signalsmith.tonalityLimitHz = settings.signalsmithTonalityLimitHz;
  return options;
}

}  // namespace harkwell
