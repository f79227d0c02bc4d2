// Resume positions: where a long file was left, stored when the player moves
// to another queue entry or exits, and restored the next time it is opened.
#pragma once

#include <string_view>

#include "settings/settings.h"

namespace harkwell {

// The stored position to start `path` at, or 0 to start from the beginning.
// `lengthSeconds` is the loaded stream's length: 0 when no stream is loaded
// or its length is unknown (a live stream), which never gets a position.
// Only files at least RememberPosMinutes long take part; a stored position
// at or beyond the end is ignored. Nothing is spoken.
double GetResumePosition(std::string_view path, const Settings& settings, double lengthSeconds);

// Stores `positionSeconds` as the resume position of `path`, replacing any
// earlier one, under the same length rule. True when a position was written.
bool StorePosition(std::string_view path, const Settings& settings, double lengthSeconds,
                   double positionSeconds);

}  // namespace harkwell
