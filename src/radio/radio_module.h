// How the Internet radio joins the program: Ctrl+R (107) opens the Internet
// Radio dialog (850), Ctrl+D (113) adds the playing stream to the favourites
// through the Add Radio Station dialog (860).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "base/module.h"
#include "radio/radio_controller.h"

namespace harkwell {

struct ProgramServices;

class RadioModule : public Module {
 public:
  explicit RadioModule(ProgramServices& services);
  ~RadioModule() override;

  std::string_view Name() const override { return "radio"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<int> Dialogs() const override;

  RadioController& Controller() { return *controller_; }

  // Dialog 860 opened from the main window: what it is asked to do (nothing
  // when it was not asked for), and how it ended.
  const StationEditRequest* PendingStationRequest() const { return pendingStation_; }
  void FinishStationRequest(bool saved) { stationSaved_ = saved; }

 private:
  void OpenRadioDialog(int command, std::intptr_t lParam);
  void AddStreamToFavorites(int command, std::intptr_t lParam);
  bool EditStationFromMainWindow(const StationEditRequest& request);

  ProgramServices& services_;
  const StationEditRequest* pendingStation_ = nullptr;
  bool stationSaved_ = false;
  std::unique_ptr<RadioController> controller_;
};

}  // namespace harkwell
