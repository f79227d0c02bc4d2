// Ending modal windows from outside their own code.
#include "app/modal_windows_wx.h"

#include <wx/dialog.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace harkwell {

int ModalWindows::Enter(wxDialog* dialog) {
  if (ending_) return wxID_CANCEL;
  open_.push_back(dialog);
  return wxID_NONE;
}

void ModalWindows::Exit(wxDialog* dialog) {
  open_.erase(std::remove(open_.begin(), open_.end(), dialog), open_.end());
}

void ModalWindows::EndTopmost() {
  ending_ = true;
  if (open_.empty()) return;
  wxDialog* topmost = open_.back();
  // Message boxes and pickers are GTK's own dialogs run by GTK's loop (a
  // message box has no window until that loop starts): a Cancel response
  // ends either kind. The program's own dialogs run wx's loop.
  GtkWidget* handle = topmost->GetHandle();
  if (handle != nullptr && GTK_IS_DIALOG(handle)) {
    gtk_dialog_response(GTK_DIALOG(handle), GTK_RESPONSE_CANCEL);
  } else if (topmost->IsModal()) {
    topmost->EndModal(wxID_CANCEL);
  }
}

}  // namespace harkwell
