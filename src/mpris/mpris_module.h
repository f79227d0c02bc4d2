// The media keys and the desktop's media controls as a module: the MPRIS
// service published once the window shows and withdrawn with the hotkeys at
// the end, following the player's changes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/module.h"
#include "base/program_services.h"
#include "mpris/mpris_service.h"
#include "settings/environment.h"

namespace harkwell {

class MprisModule final : public Module {
 public:
  explicit MprisModule(ProgramServices& services, EnvironmentLookup environment = ProcessEnvironment());
  ~MprisModule() override;

  std::string_view Name() const override { return "mpris"; }
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;

  // The published service; null before it starts and when no bus answered.
  const MprisService* Service() const { return service_.get(); }

 private:
  void Start();
  MprisContext Context() const;

  ProgramServices& services_;
  EnvironmentLookup environment_;
  std::unique_ptr<MprisService> service_;
};

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the bus socket
// in XDG_RUNTIME_DIR. Nothing when neither exists (no autolaunching of a bus).
std::optional<std::string> SessionBusAddress(const EnvironmentLookup& environment);

}  // namespace harkwell
