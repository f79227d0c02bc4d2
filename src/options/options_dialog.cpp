// The Options dialog: pages and controls from the layout table; values
// moved in and out of an OptionsForm; the buttons that act at once.
#include "options/options_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>
#include <memory>

#include "base/command_ids.h"
#include "base/module_set.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "hotkeys/hotkeys_module.h"
#include "hotkeys/hotkeys_page_wx.h"
#include "i18n/localize.h"
#include "i18n/translate_wx.h"
#include "options/options_layout.h"
#include "options/options_module.h"

namespace harkwell {
namespace {

namespace id = options_control;
using Kind = OptionsControlKind;

// The spin control's upper bound and the clamp on its starting value share this constant, so a
// stored value above 3600000 ms opens at 3600000 instead of lying outside the control's range.
constexpr int kRewindMaximumMs = 3600000;

// Localize and the form hold UTF-8, so these helpers convert with explicit UTF-8 and not the
// locale's encoding; otherwise an entry such as "Français" would be misread.
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }
wxString Text(std::string_view key) { return FromUtf8(Localize(key)); }
std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }

// A label names the input right after it; any other static text is a note.
bool LabelsNext(const std::vector<OptionsControl>& controls, std::size_t index) {
  // A label pairs with the next input only when that input is not a check box, which shows its own
  // text. Example: label then text field gives one labelled row. A label followed by a check box,
  // a button or another label, or a label at the end of the list, is laid out as a note.
  return controls[index].kind == Kind::kLabel && index + 1 < controls.size() &&
         IsInputControl(controls[index + 1].kind) && controls[index + 1].kind != Kind::kCheck;
}

// The dialog edits its own copy of the form from options.Open() and hands a collected copy back
// only on OK, so Cancel drops every edited field. Reset order and the impulse response act on the
// module at once and are not undone by Cancel.
class OptionsDialog : public wxDialog {
 public:
  // `hotkeys` may be null; the hotkeys page is then built from the table like any other. form_ is
  // declared, and so initialised, before the body runs, which matters because CreateInput reads
  // it.
  OptionsDialog(wxWindow* parent, OptionsModule& options, HotkeysModule* hotkeys)
      : wxDialog(parent, id::kDialog, Text("Options"), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        options_(options),
        hotkeys_(hotkeys),
        form_(options.Open()) {
    notebook_ = new wxNotebook(this, id::kTabs);
    const auto& pages = OptionsPages();
    for (std::size_t p = 0; p < pages.size(); ++p) {
      auto* page = new wxPanel(notebook_, wxID_ANY);
      // wx owns the panel as a child of the notebook; HotkeysPage, owned by hotkeysPage_, only
      // fills it.
      if (static_cast<int>(p) == kHotkeysPage && hotkeys_ != nullptr) {
        hotkeysPage_ = std::make_unique<HotkeysPage>(page, *hotkeys_);
      } else {
        BuildPage(page, pages[p]);
      }
      // Only the first page is selected when the dialog opens.
      notebook_->AddPage(page, Text(pages[p].label), p == 0);
    }
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, Text("OK"));
    // As the default button, OK is pressed by Enter in a single-line field.
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, Text("Cancel")));
    buttons->Realize();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(notebook_, 1, wxEXPAND | wxALL, FromDIP(8));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    // The dialog is fitted to its largest page, so every page must be built before this call.
    SetSizerAndFit(column);
    CentreOnParent();

    // OK goes through OnOk so the form is collected and confirmed before EndModal. Cancel keeps
    // wxDialog's default handling, which ends the modal loop without calling the module.
    Bind(wxEVT_BUTTON, &OptionsDialog::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseFolder(id::kRecordingPath, "Select recording output folder"); },
         id::kRecordingBrowse);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseFolder(id::kDownloadsPath, "Select downloads folder"); },
         id::kDownloadsBrowse);
    Bind(wxEVT_BUTTON, &OptionsDialog::BrowseSoundFont, this, id::kSoundFontBrowse);
    Bind(wxEVT_BUTTON, &OptionsDialog::BrowseImpulseResponse, this, id::kImpulseResponseBrowse);
    // The list order is reset in the module at once; Cancel does not bring it back.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { options_.ResetListOrder(); }, id::kResetOrder);
    // Changing the recording format greys or restores the bitrate live, matching the disabled list
    // that ReadOptions set up at opening.
    Bind(wxEVT_CHOICE, &OptionsDialog::OnFormatChosen, this, id::kRecordingFormat);
    // The hotkeys page is told each time it becomes the visible page. Skip lets the notebook
    // finish its own handling of the change.
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
      if (event.GetSelection() == kHotkeysPage && hotkeysPage_) hotkeysPage_->Shown();
      event.Skip();
    });
    // Focus starts on the tab strip, not on the first page's first input.
    notebook_->SetFocus();
  }

 private:
  // Each pass makes one horizontal row in a vertical column. A label that LabelsNext accepts takes
  // its input into the same row, and also a button directly after that input, by advancing i.
  // Example: label, folder field, Browse button give one row, and i moves on by three.
  void BuildPage(wxPanel* page, const OptionsPage& layout) {
    const int gap = FromDIP(5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Notes are created after the page's inputs, in their places in the
    // layout: a static text created right before a check box would become
    // its label for the screen reader.
    std::vector<std::pair<wxBoxSizer*, const OptionsControl*>> notes;
    const auto& controls = layout.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const OptionsControl& control = controls[i];
      auto* row = new wxBoxSizer(wxHORIZONTAL);
      if (LabelsNext(controls, i)) {
        row->Add(new wxStaticText(page, control.id, Text(control.text)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        const OptionsControl& field = controls[++i];
        // Only text and password fields get proportion 1 and stretch across the row; other inputs
        // keep their own width.
        row->Add(CreateInput(page, field), field.kind == Kind::kText || field.kind == Kind::kPassword ? 1 : 0,
                 wxALIGN_CENTER_VERTICAL);
        if (i + 1 < controls.size() && controls[i + 1].kind == Kind::kButton) {
          const OptionsControl& button = controls[++i];
          row->Add(new wxButton(page, button.id, Text(button.text)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
        }
      } else if (control.kind == Kind::kLabel) {
        // The row goes into the column now, so the note keeps its place in the layout even though
        // its text is created after the loop.
        notes.emplace_back(row, &control);
      } else if (control.kind == Kind::kButton) {
        row->Add(new wxButton(page, control.id, Text(control.text)));
      } else {
        row->Add(CreateInput(page, control));
      }
      column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    }
    for (const auto& [row, control] : notes) {
      auto* note = new wxStaticText(page, control->id, Text(control->text));
      // Wrapping at 460 DIPs stops a long note from widening the dialog, which is fitted to its
      // widest page.
      note->Wrap(FromDIP(460));
      row->Add(note);
    }
    page->SetSizer(column);
  }

  // Every value comes from form_ by control id. A missing entry gives an empty text, an unchecked
  // box or a choice with no selection.
  wxWindow* CreateInput(wxWindow* page, const OptionsControl& control) {
    const std::string text = form_.texts.count(control.id) ? form_.texts.at(control.id) : std::string();
    wxWindow* input = nullptr;
    switch (control.kind) {
      case Kind::kCheck: {
        auto* check = new wxCheckBox(page, control.id, Text(control.text));
        check->SetValue(form_.checks.count(control.id) && form_.checks.at(control.id));
        input = check;
        break;
      }
      case Kind::kChoice: {
        wxArrayString entries;
        if (form_.entries.count(control.id)) {
          for (const std::string& entry : form_.entries.at(control.id)) entries.Add(FromUtf8(entry));
        }
        auto* choice = new wxChoice(page, control.id, wxDefaultPosition, wxDefaultSize, entries);
        if (form_.choices.count(control.id) && form_.choices.at(control.id) >= 0) {
          choice->SetSelection(form_.choices.at(control.id));
        }
        input = choice;
        break;
      }
      case Kind::kSpin: {
        // atoi reads an empty or non-numeric text as 0, and the clamp keeps the value inside the
        // control's 0..kRewindMaximumMs range.
        const int value = std::clamp(std::atoi(text.c_str()), 0, kRewindMaximumMs);
        input = new wxSpinCtrl(page, control.id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                               kRewindMaximumMs, value);
        break;
      }
      case Kind::kNumber:
      case Kind::kDecimal:
        // wxFILTER_DIGITS lets whole numbers take digits only. wxFILTER_NUMERIC also allows sign
        // and decimal characters. ApplyOptions still range-checks what is typed.
        input = new wxTextCtrl(page, control.id, FromUtf8(text), wxDefaultPosition, wxSize(FromDIP(110), -1), 0,
                               wxTextValidator(control.kind == Kind::kNumber ? wxFILTER_DIGITS : wxFILTER_NUMERIC));
        break;
      case Kind::kPassword:
        input = new wxTextCtrl(page, control.id, FromUtf8(text), wxDefaultPosition, wxSize(FromDIP(300), -1),
                               wxTE_PASSWORD);
        break;
      case Kind::kReadOnlyText:
        input = new wxTextCtrl(page, control.id, FromUtf8(text), wxDefaultPosition, wxSize(FromDIP(240), -1),
                               wxTE_READONLY);
        break;
      case Kind::kText:
        input = new wxTextCtrl(page, control.id, FromUtf8(text), wxDefaultPosition, wxSize(FromDIP(300), -1));
        break;
      case Kind::kList:
      case Kind::kLabel:
      case Kind::kButton:
        // Not fields: BuildPage makes labels and buttons, the hotkeys page its list.
        input = new wxStaticText(page, control.id, Text(control.text));
        break;
    }
    // The ids in form_.disabled come from ReadOptions. Example: the bitrate choice when the format
    // is WAV or FLAC.
    if (std::find(form_.disabled.begin(), form_.disabled.end(), control.id) != form_.disabled.end()) {
      input->Disable();
    }
    return input;
  }

  // The controls' values back into the form, by the table's kinds.
  OptionsForm CollectForm() const {
    OptionsForm form = form_;
    for (const OptionsPage& page : OptionsPages()) {
      for (const OptionsControl& control : page.controls) {
        // FindWindow looks up the id among the dialog's descendants, so control ids must differ
        // across all pages.
        wxWindow* window = FindWindow(control.id);
        if (window == nullptr || !IsInputControl(control.kind)) continue;
        if (auto* check = dynamic_cast<wxCheckBox*>(window)) {
          form.checks[control.id] = check->GetValue();
        } else if (auto* choice = dynamic_cast<wxChoice*>(window)) {
          form.choices[control.id] = choice->GetSelection();
        } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(window)) {
          form.texts[control.id] = std::to_string(spin->GetValue());
        } else if (auto* field = dynamic_cast<wxTextCtrl*>(window)) {
          form.texts[control.id] = ToUtf8(field->GetValue());
        }
      }
    }
    return form;
  }

  void OnOk(wxCommandEvent&) {
    // Confirm gets the collected form and a callback that retranslates the main window's menu. The
    // modal loop ends only after Confirm returns.
    options_.Confirm(CollectForm(), [this] { TranslateMainMenu(); });
    EndModal(wxID_OK);
  }

  void TranslateMainMenu() {
    // With a parent that is not a frame, or a frame without a menu bar, nothing is retranslated.
    auto* frame = dynamic_cast<wxFrame*>(GetParent());
    wxMenuBar* menuBar = frame != nullptr ? frame->GetMenuBar() : nullptr;
    if (menuBar == nullptr) return;
    for (std::size_t index = 0; index < menuBar->GetMenuCount(); ++index) {
      TranslateMenuTitle(menuBar, index);
      TranslateMenu(menuBar->GetMenu(index));
    }
    menuBar->Refresh();
  }

  void OnFormatChosen(wxCommandEvent& event) {
    // The selection is the new format index: 1 (MP3) or 2 (OGG) enables the bitrate, 0 (WAV) or 3
    // (FLAC) disables it.
    if (wxWindow* bitrate = FindWindow(id::kRecordingBitrate)) bitrate->Enable(BitrateApplies(event.GetSelection()));
  }

  // The picker starts at the field's current text and only allows existing folders. The field
  // changes only on OK, and focus goes back to it either way.
  void BrowseFolder(int fieldId, std::string_view title) {
    auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(fieldId));
    if (field == nullptr) return;
    wxDirDialog picker(this, Text(title), field->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (picker.ShowModal() == wxID_OK) field->SetValue(picker.GetPath());
    field->SetFocus();
  }

  void BrowseSoundFont(wxCommandEvent&) {
    auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(id::kSoundFont));
    if (field == nullptr) return;
    // The filter repeats the extensions in upper case for platforms where wildcard matching is
    // case-sensitive.
    wxFileDialog picker(this, Text("Select SoundFont file"), wxEmptyString, wxEmptyString,
                        "SoundFont Files (*.sf2;*.sf3;*.sfz)|*.sf2;*.sf3;*.sfz;*.SF2;*.SF3;*.SFZ|All Files (*.*)|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (picker.ShowModal() == wxID_OK) field->SetValue(picker.GetPath());
    field->SetFocus();
  }

  // The chosen response is loaded and stored at once; Cancel keeps it.
  void BrowseImpulseResponse(wxCommandEvent&) {
    wxFileDialog picker(this, Text("Select Impulse Response file"), wxEmptyString, wxEmptyString,
                        "IR Files (*.wav;*.flac;*.ogg;*.mp3)|*.wav;*.flac;*.ogg;*.mp3;*.WAV;*.FLAC;*.OGG;*.MP3|"
                        "WAV Files (*.wav)|*.wav;*.WAV|FLAC Files (*.flac)|*.flac;*.FLAC|All Files (*.*)|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (picker.ShowModal() != wxID_OK) return;
    const std::string path = ToUtf8(picker.GetPath());
    // If the module refuses the file, the field keeps the previous name. ChangeValue sets the text
    // without sending a text-changed event, and the field shows only the file name, as ReadOptions
    // does.
    if (!options_.UseImpulseResponse(path)) return;
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(id::kImpulseResponseFile))) {
      field->ChangeValue(FromUtf8(FileNameOf(path)));
    }
  }

  OptionsModule& options_;
  HotkeysModule* hotkeys_;
  OptionsForm form_;
  // Owned by wx as a child of the dialog; kept for the focus and page-change calls.
  wxNotebook* notebook_ = nullptr;
  // Null when there is no hotkeys module; otherwise lives exactly as long as the dialog.
  std::unique_ptr<HotkeysPage> hotkeysPage_;
};

}  // namespace

void ShowOptionsDialog(wxWindow* parent, OptionsModule& options, HotkeysModule* hotkeys) {
  // The dialog lives on the stack; ShowModal blocks until OK or Cancel ends it.
  OptionsDialog dialog(parent, options, hotkeys);
  dialog.ShowModal();
}

namespace {
// A static registration ties dialog::kOptions to this dialog. Without an OptionsModule nothing is
// shown; a missing HotkeysModule is passed as null.
const DialogRegistration kRegistration{dialog::kOptions, [](wxWindow* parent, ModuleSet& modules) {
  if (auto* options = modules.Find<OptionsModule>()) ShowOptionsDialog(parent, *options, modules.Find<HotkeysModule>());
}};
}  // namespace

}  // namespace harkwell
