// The one-field modal dialog.
#include "dialog_parts/text_prompt_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "i18n/localize.h"

namespace harkwell {
namespace {

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

std::optional<std::string> RunTextPromptDialog(wxWindow* parent, const TextPrompt& prompt) {
  wxDialog dialog(parent, prompt.dialogId > 0 ? prompt.dialogId : wxID_ANY, FromUtf8(prompt.caption),
                  wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto* layout = new wxBoxSizer(wxVERTICAL);
  // The label comes right before its field, so GTK ties them together and
  // the screen reader names the field.
  if (!prompt.label.empty()) {
    layout->Add(new wxStaticText(&dialog, wxID_ANY, FromUtf8(prompt.label)), 0, wxLEFT | wxRIGHT | wxTOP, 8);
  }
  const long style = prompt.readOnly ? (wxTE_MULTILINE | wxTE_READONLY) : wxTE_PROCESS_ENTER;
  auto* field = new wxTextCtrl(&dialog, prompt.dialogId > 0 ? prompt.dialogId + 1 : wxID_ANY, FromUtf8(prompt.text),
                               wxDefaultPosition, prompt.readOnly ? wxSize(360, 120) : wxSize(300, -1), style);
  if (prompt.maxLength > 0 && !prompt.readOnly) field->SetMaxLength(static_cast<unsigned long>(prompt.maxLength));
  layout->Add(field, 1, wxEXPAND | wxALL, 8);
  if (prompt.readOnly) {
    layout->Add(new wxButton(&dialog, wxID_OK, FromUtf8(Localize("BTN_OK"))), 0, wxALIGN_RIGHT | wxALL, 8);
    dialog.SetEscapeId(wxID_OK);
  } else {
    // The stock buttons would follow the system's language, not the program's.
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(&dialog, wxID_OK, FromUtf8(Localize("BTN_OK"))));
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, FromUtf8(Localize("BTN_CANCEL"))));
    buttons->Realize();
    layout->Add(buttons, 0, wxEXPAND | wxALL, 8);
    field->Bind(wxEVT_TEXT_ENTER, [&dialog](wxCommandEvent&) { dialog.EndModal(wxID_OK); });
  }
  // Enter in the viewer closes it, as the OK button would.
  if (prompt.readOnly) {
    field->Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
      if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        dialog.EndModal(wxID_OK);
        return;
      }
      event.Skip();
    });
  }
  dialog.SetSizerAndFit(layout);
  dialog.CentreOnParent();
  field->SetFocus();
  field->SelectAll();
  const bool accepted = dialog.ShowModal() == wxID_OK;
  // A viewer has nothing to answer.
  if (!accepted || prompt.readOnly) return std::nullopt;
  return std::string(field->GetValue().utf8_str());
}

}  // namespace harkwell
