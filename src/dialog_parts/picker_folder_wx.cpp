// The pickers' start folder and their case-blind patterns.
#include "dialog_parts/picker_folder_wx.h"

#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "i18n/localize.h"

namespace harkwell {
namespace {

wxString& LastFolder() {
  // Kept for the run only, and empty until the first RememberPickerFolder.
  static wxString folder;
  return folder;
}

wxString CaseBlindPattern(const wxString& pattern) {
  wxString blind;
  for (const wxUniChar character : pattern) {
    const wxString lower = wxString(character).Lower();
    const wxString upper = wxString(character).Upper();
    // A character with two cases becomes a bracket class and one without stays as it is: "*.mp3"
    // gives "*.[mM][pP]3".
    blind += lower == upper ? lower : "[" + lower + upper + "]";
  }
  return blind;
}

}  // namespace

wxString PickerStartFolder() {
  // The remembered folder counts only while it still exists; a deleted one falls through to Music.
  if (!LastFolder().empty() && wxDirExists(LastFolder())) return LastFolder();
  const gchar* music = g_get_user_special_dir(G_USER_DIRECTORY_MUSIC);
  if (music != nullptr && wxDirExists(wxString::FromUTF8(music))) return wxString::FromUTF8(music);
  return wxGetHomeDir();
}

void RememberPickerFolder(const wxString& folder) {
  // An empty folder is ignored, so the last one stays.
  if (!folder.empty()) LastFolder() = folder;
}

wxString CaseBlindWildcard(const wxString& wildcard) {
  // "Label|patterns|Label|patterns": only every second part is patterns.
  wxArrayString parts = wxSplit(wildcard, '|', '\0');
  // "Audio|*.mp3;*.ogg" splits into "Audio" and "*.mp3;*.ogg"; index 1 is split on ';', each
  // pattern is rewritten, and the labels are left alone.
  for (std::size_t index = 1; index < parts.size(); index += 2) {
    wxArrayString patterns = wxSplit(parts[index], ';', '\0');
    for (wxString& pattern : patterns) pattern = CaseBlindPattern(pattern);
    parts[index] = wxJoin(patterns, ';', '\0');
  }
  return wxJoin(parts, '|', '\0');
}

void LabelPickerButtons(wxDialog& picker, std::string_view accept) {
  GtkWidget* handle = picker.GetHandle();
  // A handle that is not a GTK dialog is left alone.
  if (handle == nullptr || !GTK_IS_DIALOG(handle)) return;
  const std::pair<int, std::string> buttons[] = {{GTK_RESPONSE_CANCEL, Localize("BTN_CANCEL")},
                                                 {GTK_RESPONSE_ACCEPT, Localize(accept)}};
  for (const auto& [response, label] : buttons) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(handle), response);
    // A response without a button, or whose widget is not a button, is skipped.
    if (button != nullptr && GTK_IS_BUTTON(button)) gtk_button_set_label(GTK_BUTTON(button), label.c_str());
  }
}

}  // namespace harkwell
