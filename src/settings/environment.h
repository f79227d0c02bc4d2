// Reading environment variables through a parameter, so that the folder rules
// can be driven by tests instead of the process environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

// The value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
EnvironmentLookup ProcessEnvironment();
// `environment(name)`, or nothing when no lookup was given.
std::optional<std::string> LookUp(const EnvironmentLookup& environment, std::string_view name);

}  // namespace harkwell
