// The tempo processors' options as the settings record holds them.
#pragma once

#include "audio/tempo/tempo_settings.h"
#include "settings/settings.h"

namespace harkwell {

audio::TempoSettings TempoSettingsOf(const Settings& settings);

}  // namespace harkwell
