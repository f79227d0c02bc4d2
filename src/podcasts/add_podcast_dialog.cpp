// The Add Podcast dialog: three labelled fields, two hints, OK and Cancel.
// An empty URL is refused with a message and the dialog stays open.
#include "podcasts/add_podcast_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/command_ids.h"
#include "i18n/localize.h"
#include "i18n/translate_wx.h"

namespace harkwell {
namespace {

constexpr int kUrlFieldId = 972;
constexpr int kUserNameFieldId = 973;
constexpr int kPasswordFieldId = 974;
constexpr unsigned long kUrlCharacters = 511;
constexpr unsigned long kCredentialCharacters = 127;
constexpr int kMarginPixels = 7;

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

class AddPodcastDialog final : public wxDialog {
 public:
  // The title, labels and hints are written in English here; TranslateDialog replaces them later
  // in this constructor.
  explicit AddPodcastDialog(wxWindow* parent)
      : wxDialog(parent, dialog::kAddPodcast, "Add Podcast", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Each label is created right before its field, so GTK ties the two.
    url_ = AddField(column, "Feed &URL:", kUrlFieldId, 0, kUrlCharacters);
    column->Add(new wxStaticText(this, wxID_ANY, "(RSS feed URL, e.g., https://example.com/feed.xml)"), 0,
                wxLEFT | wxRIGHT, kMarginPixels);
    userName_ = AddField(column, "&Username:", kUserNameFieldId, 0, kCredentialCharacters);
    password_ = AddField(column, "&Password:", kPasswordFieldId, wxTE_PASSWORD, kCredentialCharacters);
    column->Add(new wxStaticText(this, wxID_ANY, "(Leave blank if feed doesn't require authentication)"), 0,
                wxLEFT | wxRIGHT, kMarginPixels);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    column->Add(buttons, 0, wxEXPAND | wxALL, kMarginPixels);
    // Translation runs before SetSizerAndFit, so the fitted size follows the translated text
    // widths.
    TranslateDialog(this);
    SetSizerAndFit(column);
    // Only the width is set, 460 device-independent pixels scaled for the screen; -1 keeps the
    // height that Fit chose.
    SetSize(FromDIP(wxSize(460, -1)));
    CentreOnParent();
    // This handler does not skip the event, so OK never reaches the dialog's default handling and
    // the dialog closes only through Accept, which can refuse the input.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Accept(); });
    url_->SetFocus();
  }

  AddPodcastFields Fields() const {
    // The URL is trimmed as Accept checks it, while the user name and password are returned
    // exactly as typed, spaces included.
    return {std::string(url_->GetValue().Trim(true).Trim(false).utf8_str()), std::string(userName_->GetValue().utf8_str()),
            std::string(password_->GetValue().utf8_str())};
  }

 private:
  wxTextCtrl* AddField(wxSizer* column, const char* label, int id, long style, unsigned long maxCharacters) {
    column->Add(new wxStaticText(this, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, kMarginPixels);
    auto* field = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    field->SetMaxLength(maxCharacters);
    column->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, kMarginPixels);
    return field;
  }

  // Blanks around the URL are not part of it; only spaces and tabs are trimmed.
  void Accept() {
    wxString url = url_->GetValue();
    url.Trim(true).Trim(false);
    // A URL made only of spaces or tabs counts as empty. The message box is modal over this
    // dialog, and focus goes back to the URL field for another try.
    if (url.empty()) {
      wxMessageBox(FromUtf8(Localize("Please enter a feed URL.")), FromUtf8(Localize("Add Podcast")),
                   wxOK | wxICON_WARNING, this);
      url_->SetFocus();
      return;
    }
    EndModal(wxID_OK);
  }

  wxTextCtrl* url_ = nullptr;
  wxTextCtrl* userName_ = nullptr;
  wxTextCtrl* password_ = nullptr;
};

}  // namespace

// The dialog lives on the stack and is destroyed when this returns, so Fields is read while the
// controls still exist.
std::optional<AddPodcastFields> RunAddPodcastDialog(wxWindow* parent) {
  AddPodcastDialog dialog(parent);
  // Cancel, Escape and closing the window all give a result other than wxID_OK, so no fields are
  // returned.
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.Fields();
}

}  // namespace harkwell
