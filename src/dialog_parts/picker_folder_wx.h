// Where the program's file and folder pickers start: the folder last used in
// any of them during this run, else the user's Music folder, else home. GTK's
// own start is its "Recent" view, where a typed path does nothing.
#pragma once

#include <wx/string.h>

#include <string_view>

class wxDialog;

namespace harkwell {

wxString PickerStartFolder();
// Takes the folder of a chosen file, or a chosen folder itself.
void RememberPickerFolder(const wxString& folder);
// A file dialog's wildcard whose patterns match extensions in any case
// ("*.mp3" also finds LOUD.MP3): GTK compares patterns case by case.
wxString CaseBlindWildcard(const wxString& wildcard);
// A GTK picker's two buttons in the program's language (GTK labels them in
// the system's): Cancel, and `accept` (the catalogue key of Open or Save).
void LabelPickerButtons(wxDialog& picker, std::string_view accept);

}  // namespace harkwell
