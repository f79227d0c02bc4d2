// The program's modal windows (its dialogs, message boxes, file and folder
// pickers) as a stack, so that an ending session can close them from the top
// down before the main window goes: destroying the main window while a modal
// loop still runs frees a dialog that is still on the call stack.
#pragma once

#include <wx/modalhook.h>

#include <vector>

class wxDialog;

namespace harkwell {

class ModalWindows final : public wxModalDialogHook {
 public:
  ModalWindows() { Register(); }
  ~ModalWindows() override { Unregister(); }
  ModalWindows(const ModalWindows&) = delete;
  ModalWindows& operator=(const ModalWindows&) = delete;

  bool AnyOpen() const { return !open_.empty(); }
  // From now on no modal window opens (it returns Cancel at once), and the
  // topmost open one is asked to end; the ones below follow on later calls,
  // each once the loop above it has returned.
  void EndTopmost();

 private:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

  std::vector<wxDialog*> open_;
  bool ending_ = false;
};

}  // namespace harkwell
