// The table from dialog numbers to the functions that show them.
#include "dialog_parts/dialog_registry_wx.h"

#include <map>

namespace harkwell {
namespace {

// Filled by static registrations before main runs, read on the UI thread.
std::map<int, DialogOpener>& Registry() {
  static std::map<int, DialogOpener> registry;
  return registry;
}

}  // namespace

DialogRegistration::DialogRegistration(int dialogId, DialogOpener opener) {
  Registry()[dialogId] = std::move(opener);
}

bool ShowRegisteredDialog(int dialogId, wxWindow* parent, ModuleSet& modules) {
  const auto found = Registry().find(dialogId);
  if (found == Registry().end()) return false;
  found->second(parent, modules);
  return true;
}

bool IsDialogRegistered(int dialogId) { return Registry().count(dialogId) != 0; }

}  // namespace harkwell
