// The MPRIS service's place in the program's start and end.
#include "mpris/mpris_module.h"

#include <filesystem>

#include "playlist/play_queue.h"
#include "settings/settings_store.h"

namespace harkwell {

// The DBUS_SESSION_BUS_ADDRESS variable when set and non-empty, else the "bus" socket in
// XDG_RUNTIME_DIR if that path exists; nothing otherwise.
std::optional<std::string> SessionBusAddress(const EnvironmentLookup& environment) {
  if (std::optional<std::string> address = LookUp(environment, "DBUS_SESSION_BUS_ADDRESS")) {
    if (!address->empty()) return address;
  }
  const std::optional<std::string> runtime = LookUp(environment, "XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty()) return std::nullopt;
  const std::filesystem::path socket = std::filesystem::path(*runtime) / "bus";
  std::error_code error;
  // The error_code overload does not throw; a failed check counts as no socket.
  if (!std::filesystem::exists(socket, error)) return std::nullopt;
  return "unix:path=" + socket.string();
}

MprisModule::MprisModule(ProgramServices& services, EnvironmentLookup environment)
    : services_(services), environment_(std::move(environment)) {}

MprisModule::~MprisModule() = default;

std::vector<StartStep> MprisModule::StartSteps() {
  // Runs once the window is shown and returns true whether or not a service came up.
  return {{StartStage::kAfterShown, [this] {
             Start();
             return true;
           }}};
}

std::vector<StopStep> MprisModule::StopSteps() {
  // At the hotkeys stop stage the service is destroyed; the listener stays registered, but its
  // null check drops any later change.
  return {{StopStage::kHotkeys, [this] { service_.reset(); }}};
}

void MprisModule::Start() {
  const std::optional<std::string> address = SessionBusAddress(environment_);
  if (!address) return;
  auto service = std::make_unique<MprisService>(services_.player, services_.port, [this] { return Context(); });
  // A service that fails to start is discarded and no listener is added.
  if (!service->Start(*address)) return;
  service_ = std::move(service);
  services_.player.AddChangeListener([this](PlayerChange change) {
    if (service_) service_->OnPlayerChange(change);
  });
}

MprisContext MprisModule::Context() const {
  const Settings& settings = services_.settings.Values();
  // Read afresh on each call, so the service sees the current settings and queue length.
  return {settings.volume, settings.rate, settings.shuffle, settings.repeatMode, services_.queue.entries.size()};
}

}  // namespace harkwell
