// The interface's one out-of-line member anchors its type information here.
#include "base/audio_options.h"

namespace harkwell {

AudioOptions::~AudioOptions() = default;

}  // namespace harkwell
