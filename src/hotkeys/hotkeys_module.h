// Global hotkeys as a module: the list loaded and grabbed when the window is
// created and released first when it goes, pressed hotkeys posted as their
// commands, and the Options page's actions, each saved at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/module.h"
#include "base/program_services.h"
#include "hotkeys/global_hotkeys.h"
#include "hotkeys/key_grabber.h"

namespace harkwell {

class HotkeysModule final : public Module {
 public:
  HotkeysModule(ProgramServices& services, std::unique_ptr<KeyGrabber> grabber);
  ~HotkeysModule() override;

  std::string_view Name() const override { return "hotkeys"; }
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;

  GlobalHotkeys& Hotkeys() { return *hotkeys_; }

  // The Options page's actions: changed, grabbed or released, and saved in
  // the settings file at once. A combination another program holds is said.
  void Add(unsigned modifiers, unsigned virtualKey, int action);
  void Replace(std::size_t index, unsigned modifiers, unsigned virtualKey, int action);
  void Remove(std::size_t index);
  void SetEnabled(bool enabled);
  // The page's note for a session where grabs cannot work everywhere.
  std::optional<std::string> DesktopNote() const;
  // Speaks the note the first time the page shows in a run.
  void SayDesktopNoteOnce();

 private:
  void Save();
  void SayIfInUse(std::size_t index, HotkeyState state);

  ProgramServices& services_;
  std::unique_ptr<KeyGrabber> grabber_;
  std::unique_ptr<GlobalHotkeys> hotkeys_;
  bool noteSaid_ = false;
};

}  // namespace harkwell
