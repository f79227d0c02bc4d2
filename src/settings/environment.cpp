// Reading environment variables through a parameter, so that the folder rules
// can be driven by tests instead of the process environment.
#include "settings/environment.h"

#include <cstdlib>

namespace harkwell {

EnvironmentLookup ProcessEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> LookUp(const EnvironmentLookup& environment, std::string_view name) {
  if (!environment) return std::nullopt;
  return environment(name);
}

}  // namespace harkwell
