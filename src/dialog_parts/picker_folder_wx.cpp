// The pickers' start folder and their case-blind patterns.
#include "dialog_parts/picker_folder_wx.h"

#include <wx/filefn.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <glib.h>

namespace harkwell {
namespace {

wxString& LastFolder() {
  static wxString folder;
  return folder;
}

wxString CaseBlindPattern(const wxString& pattern) {
  wxString blind;
  for (const wxUniChar character : pattern) {
    const wxString lower = wxString(character).Lower();
    const wxString upper = wxString(character).Upper();
    blind += lower == upper ? lower : "[" + lower + upper + "]";
  }
  return blind;
}

}  // namespace

wxString PickerStartFolder() {
  if (!LastFolder().empty() && wxDirExists(LastFolder())) return LastFolder();
  const gchar* music = g_get_user_special_dir(G_USER_DIRECTORY_MUSIC);
  if (music != nullptr && wxDirExists(wxString::FromUTF8(music))) return wxString::FromUTF8(music);
  return wxGetHomeDir();
}

void RememberPickerFolder(const wxString& folder) {
  if (!folder.empty()) LastFolder() = folder;
}

wxString CaseBlindWildcard(const wxString& wildcard) {
  // "Label|patterns|Label|patterns": only every second part is patterns.
  wxArrayString parts = wxSplit(wildcard, '|', '\0');
  for (std::size_t index = 1; index < parts.size(); index += 2) {
    wxArrayString patterns = wxSplit(parts[index], ';', '\0');
    for (wxString& pattern : patterns) pattern = CaseBlindPattern(pattern);
    parts[index] = wxJoin(patterns, ';', '\0');
  }
  return wxJoin(parts, '|', '\0');
}

}  // namespace harkwell
