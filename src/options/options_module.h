// The Options dialog as a module: command 103 opens it (dialog 500),
// command 120 shows the layout audit. The dialog's window code calls back
// here to fill its values, to take them over on OK and for the actions that
// act at once (the impulse response, the order reset).
#pragma once

#include <functional>
#include <string>

#include "base/module.h"
#include "base/program_services.h"
#include "options/options_form.h"
#include "settings/environment.h"

namespace harkwell {

class OptionsModule final : public Module {
 public:
  explicit OptionsModule(ProgramServices& services, EnvironmentLookup environment = ProcessEnvironment());

  std::string_view Name() const override { return "options"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<int> Dialogs() const override;

  // The values the dialog opens with. An empty recording folder is first
  // set to the user's music folder (kept even when the dialog is cancelled).
  OptionsForm Open();
  // OK: the form taken over in the dialog's order, the sound output told
  // what changed, the language switched (`translateMenus` translates the
  // main menu at once), and the settings file saved.
  void Confirm(const OptionsForm& form, const std::function<void()>& translateMenus);
  // Button 578: radio favourites and podcast subscriptions back in
  // alphabetical order.
  void ResetListOrder();
  // Button 922: the chosen file becomes the impulse response at once, even
  // if the dialog is cancelled later. False, with a message and the old
  // response kept, when the file cannot be read.
  bool UseImpulseResponse(const std::string& path);
  // Command 120's report.
  std::string LayoutAudit() const;

 private:
  void ShowLayoutAudit();

  ProgramServices& services_;
  EnvironmentLookup environment_;
};

}  // namespace harkwell
