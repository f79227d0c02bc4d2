// Shared by the radio tests: a player that records what it was asked to play,
// and a dialog view that records what the controller showed and answers its
// questions as the test says.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/player_control.h"
#include "radio/radio_controller.h"
#include "support_fakes/idle_player_control.h"

namespace harkwell::testing {

class RecordingPlayer : public testing::IdlePlayerControl {
 public:
  void ReplaceQueue(std::vector<std::string> locations, int start) override {
    queues.push_back(std::move(locations));
    starts.push_back(start);
  }
  NowPlayingInfo NowPlaying() override { return nowPlaying; }

  std::vector<std::vector<std::string>> queues;
  std::vector<int> starts;
  NowPlayingInfo nowPlaying;
};

using Spoken = std::vector<std::string>;

// What the open dialog would have done, and the answers it gives.
struct RecordingView {
  int favoritesRefills = 0;
  int resultsRefills = 0;
  int resultsFocused = 0;
  int countriesRefills = 0;
  std::vector<std::vector<std::string>> menus;
  int menuAnswer = -1;
  std::string clipboard;
  bool clipboardWorks = true;
  std::vector<StationEditRequest> editRequests;
  // The form the station dialog is "filled in" with; nothing = Cancel.
  std::optional<StationForm> editAnswer;
  std::optional<std::filesystem::path> importPath;
  std::optional<std::filesystem::path> exportPath;
  std::vector<bool> busy;

  RadioDialogView View() {
    RadioDialogView view;
    view.favoritesChanged = [this] { ++favoritesRefills; };
    view.resultsChanged = [this](bool focus) {
      ++resultsRefills;
      if (focus) ++resultsFocused;
    };
    view.countriesChanged = [this] { ++countriesRefills; };
    view.chooseStream = [this](const std::vector<std::string>& labels) {
      menus.push_back(labels);
      return menuAnswer;
    };
    view.copyToClipboard = [this](std::string_view text) {
      if (clipboardWorks) clipboard = std::string(text);
      return clipboardWorks;
    };
    view.editStation = [this](const StationEditRequest& request) { return Edit(request); };
    view.askImportPath = [this] { return importPath; };
    view.askExportPath = [this] { return exportPath; };
    view.busy = [this](bool on) { busy.push_back(on); };
    return view;
  }

  // As the station dialog does: OK checks the fields, then saves.
  bool Edit(const StationEditRequest& request) {
    editRequests.push_back(request);
    if (!editAnswer) return false;
    const StationFormCheck check = CheckStationForm(editAnswer->name, editAnswer->url);
    return check.missing == StationFormField::kNone && request.save(check.form);
  }
};

}  // namespace harkwell::testing
