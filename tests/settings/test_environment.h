// Shared pieces of the settings tests: a fake environment and a secret store
// that never reaches a session bus unless a test starts one.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/secret_store_linux.h"
#include "settings/environment.h"

namespace harkwell::testing {

inline EnvironmentLookup FakeEnvironment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// Points libsecret at a bus that does not exist, so the store falls back to
// the encrypted file at once. The keyring test's child process keeps the
// real bus it was started with.
inline void WithoutSessionBus() {
  if (std::getenv("HARKWELL_KEYRING_SESSION") == nullptr) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/harkwell-test-bus", 1);
  }
}

inline std::unique_ptr<LinuxSecretStore> OfflineSecretStore(const std::filesystem::path& dataFolder) {
  WithoutSessionBus();
  return std::make_unique<LinuxSecretStore>(dataFolder);
}

}  // namespace harkwell::testing
