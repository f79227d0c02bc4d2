// What may reach libmpv's loadfile. mpv opens many kinds of location besides
// files and web addresses (av://, lavfi, memory://, edl://...), some of which
// can run filters or load code; a link from outside must never become one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

// An http:// or https:// URL as it is, or a local file as an absolute path
// (which mpv always reads as a file); nothing for anything else.
std::optional<std::string> PlayableLocation(std::string_view location);

}  // namespace harkwell
