// The program's own dialogs by their numbers. Each dialog's file registers
// the function that shows it over its module, so the main window opens any
// dialog by number without knowing the subsystems:
//
//   const DialogRegistration kRegistration{dialog::kBookmarks, [](wxWindow* parent, ModuleSet& modules) {
//     if (auto* bookmarks = modules.Find<BookmarksModule>()) ShowBookmarksDialog(parent, bookmarks->Controller());
//   }};
#pragma once

#include <wx/window.h>

#include <functional>

namespace harkwell {

class ModuleSet;

using DialogOpener = std::function<void(wxWindow* parent, ModuleSet& modules)>;

struct DialogRegistration {
  DialogRegistration(int dialogId, DialogOpener opener);
};

// Shows dialog `dialogId`; false when no dialog has that number.
bool ShowRegisteredDialog(int dialogId, wxWindow* parent, ModuleSet& modules);
// Whether a dialog has registered under that number (for tests of the table).
bool IsDialogRegistered(int dialogId);

}  // namespace harkwell
