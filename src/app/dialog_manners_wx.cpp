// Escape and accessible roles for every dialog.
#include "app/dialog_manners_wx.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

namespace harkwell {
namespace {

// A key the focused control and its dialog both left alone reaches the
// application last, so a dialog that gives Escape a meaning of its own
// (stopping a search, leaving a field) keeps it.
void CloseDialogOnEscape(wxKeyEvent& event) {
  event.Skip();
  if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != wxMOD_NONE) return;
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (window == nullptr) return;
  auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(window));
  if (dialog == nullptr) return;
  event.Skip(false);
  // Closing runs the dialog's own close handling (cancelling its work);
  // a modal dialog whose handling leaves it open is ended as Cancel.
  dialog->Close();
  if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
}

// wx makes its dialogs plain GTK windows, which the accessibility layer calls
// frames; GTK's own message boxes are named after their type ("Error").
gboolean OnWindowMapped(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count == 0) return TRUE;
  GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (object == nullptr || !GTK_IS_WINDOW(object)) return TRUE;
  GtkWindow* window = GTK_WINDOW(object);
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(window));
  if (accessible == nullptr) return TRUE;
  const gchar* title = gtk_window_get_title(window);
  if (GTK_IS_MESSAGE_DIALOG(window)) {
    if (title != nullptr && *title != '\0') atk_object_set_name(accessible, title);
  } else if (gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_DIALOG &&
             atk_object_get_role(accessible) == ATK_ROLE_FRAME) {
    atk_object_set_role(accessible, ATK_ROLE_DIALOG);
  }
  return TRUE;
}

}  // namespace

void InstallDialogManners(wxApp& app) {
  app.Bind(wxEVT_KEY_DOWN, &CloseDialogOnEscape);
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &OnWindowMapped, nullptr, nullptr);
}

}  // namespace harkwell
