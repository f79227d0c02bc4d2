// The radio's commands and dialogs. The controller lives as long as the
// program, so the country list is loaded once per run and search results
// survive the dialog.
#include "radio/radio_module.h"

#include "base/command_ids.h"
#include "base/program_services.h"
#include "base/ui_port.h"
#include "radio/program_fetch.h"
#include "settings/settings_store.h"

namespace harkwell {

RadioModule::RadioModule(ProgramServices& services) : services_(services) {
  controller_ = std::make_unique<RadioController>(RadioDependencies{
      services.player, ProgramFetcher(),
      [&port = services.port](std::function<void()> task) { port.CallOnUiThread(std::move(task)); },
      [&settings = services.settings] { return RadioServicesFrom(settings.Values()); }, {}});
}

RadioModule::~RadioModule() = default;

std::vector<CommandRoute> RadioModule::Commands() {
  return {Route(command::kRadio, command::kRadio, this, &RadioModule::OpenRadioDialog),
          Route(command::kAddStreamToFavorites, command::kAddStreamToFavorites, this,
                &RadioModule::AddStreamToFavorites)};
}

std::vector<int> RadioModule::Dialogs() const { return {dialog::kRadio, dialog::kStation}; }

void RadioModule::OpenRadioDialog(int, std::intptr_t) { services_.port.ShowDialog(dialog::kRadio); }

void RadioModule::AddStreamToFavorites(int, std::intptr_t) {
  controller_->AddStreamToFavorites(
      [this](const StationEditRequest& request) { return EditStationFromMainWindow(request); });
}

// The port opens dialogs by number only: the request waits here while the
// dialog (registered under 860) is shown, and the dialog reports back.
bool RadioModule::EditStationFromMainWindow(const StationEditRequest& request) {
  pendingStation_ = &request;
  stationSaved_ = false;
  services_.port.ShowDialog(dialog::kStation);
  pendingStation_ = nullptr;
  return stationSaved_;
}

}  // namespace harkwell
