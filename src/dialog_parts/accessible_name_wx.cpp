// Accessible names through ATK.
#include "dialog_parts/accessible_name_wx.h"

#include <gtk/gtk.h>

#include <string>

namespace harkwell {

void SetAccessibleName(wxWindow* control, std::string_view name) {
  auto* widget = control != nullptr ? static_cast<GtkWidget*>(control->GetHandle()) : nullptr;
  if (widget == nullptr) return;
  // Only the control's own widget is named, not an inner focusable one; nothing happens when GTK
  // gives no accessible object.
  if (AtkObject* accessible = gtk_widget_get_accessible(widget)) {
    atk_object_set_name(accessible, std::string(name).c_str());
  }
}

}  // namespace harkwell
