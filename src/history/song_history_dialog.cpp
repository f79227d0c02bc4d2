// The Song History dialog: a labelled list of captured titles and the Copy,
// Clear and Close buttons. Every decision is the controller's.
#include "history/song_history_dialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialog_parts/list_accessibility_wx.h"
#include "history/song_history_controller.h"
#include "base/command_ids.h"
#include "base/module_set.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "history/song_history_module.h"

namespace harkwell {
namespace {

// Fixed window ids for the dialog, its list and two of its buttons. Close uses wxID_CANCEL
// instead.
constexpr int kSongHistoryDialogId = 991;
constexpr int kSongListId = 992;
constexpr int kCopyButtonId = 993;
constexpr int kClearButtonId = 994;

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

class SongHistoryDialog : public wxDialog {
 public:
  SongHistoryDialog(wxWindow* parent, SongHistoryController& controller)
      : wxDialog(parent, kSongHistoryDialogId, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        controller_(controller) {
    const SongHistoryController::Texts texts = SongHistoryController::DialogTexts();
    SetTitle(FromUtf8(texts.title));

    // The label is created right before the list so GTK links the two.
    auto* label = new wxStaticText(this, wxID_ANY, FromUtf8(texts.label));
    // Single selection matches the controller's one selected line.
    list_ = new wxListBox(this, kSongListId, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                          wxLB_SINGLE);
    NameListAfterLabel(list_, label);
    auto* copy = new wxButton(this, kCopyButtonId, FromUtf8(texts.copy));
    auto* clear = new wxButton(this, kClearButtonId, FromUtf8(texts.clear));
    // With wxID_CANCEL, wxDialog ends the modal loop on this button without a handler. SetDefault
    // makes Enter press it.
    auto* close = new wxButton(this, wxID_CANCEL, FromUtf8(texts.close));
    close->SetDefault();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(copy, 0, wxRIGHT, FromDIP(5));
    buttons->Add(clear, 0);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(7));
    column->Add(list_, 1, wxEXPAND | wxALL, FromDIP(7));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(7));
    SetSizer(column);
    SetMinSize(wxSize(300, 200));
    SetSize(FromDIP(wxSize(520, 360)));

    copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Copy(); });
    clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Clear(); });
    // With no selection GetSelection gives wxNOT_FOUND (-1), which Select keeps as -1.
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { controller_.Select(list_->GetSelection()); });
    Bind(wxEVT_CHAR_HOOK, &SongHistoryDialog::OnCharHook, this);

    // Open must come before FillList, because FillList reads the lines and the selection that Open
    // loads. The Yes/No lambda captures this dialog, which is why ShowSongHistoryDialog calls
    // Close afterwards.
    controller_.Open({CopyTextToClipboard, [this](std::string_view question, std::string_view caption) {
                        return wxMessageBox(FromUtf8(question), FromUtf8(caption),
                                            wxYES_NO | wxICON_QUESTION, this) == wxYES;
                      }});
    FillList();
    list_->SetFocus();
    // CallAfter runs once pending events are handled, after ShowModal has shown the dialog, and
    // sets the focus on the list again there.
    CallAfter([this] { list_->SetFocus(); });
  }

 private:
  void FillList() {
    wxArrayString lines;
    for (const std::string& line : controller_.LineTexts()) lines.Add(FromUtf8(line));
    // Set replaces every item and drops the selection, so the controller's selection is put back
    // afterwards; it is -1 for an empty history.
    list_->Set(lines);
    if (controller_.Selection() >= 0) list_->SetSelection(controller_.Selection());
  }

  void Copy() {
    // The controller is synced with the list's highlighted line first, so the button copies what
    // the user sees selected.
    controller_.Select(list_->GetSelection());
    controller_.CopySelected();
  }

  void Clear() {
    // The list is refilled only when the history was really cleared. Focus goes back to the list
    // either way, since the message box took it.
    if (controller_.ClearAfterConfirmation()) FillList();
    list_->SetFocus();
  }

  // The list claims Ctrl+C (swallowed, so it neither beeps nor starts a
  // type-ahead search) and Escape.
  void OnCharHook(wxKeyEvent& event) {
    // Keys pressed on the buttons pass through untouched, so only the list claims Ctrl+C and
    // Escape.
    if (FindFocus() != list_) {
      event.Skip();
      return;
    }
    SongHistoryController::ListKey key;
    // Exactly Ctrl is required, so Ctrl+Shift+C, for example, is skipped and handled as usual.
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'C') {
      key = SongHistoryController::ListKey::Copy;
    } else if (event.GetModifiers() == wxMOD_NONE && event.GetKeyCode() == WXK_ESCAPE) {
      key = SongHistoryController::ListKey::Escape;
    } else {
      event.Skip();
      return;
    }
    controller_.Select(list_->GetSelection());
    // The event is not skipped for either claimed key, so the list never sees it. Only Escape
    // closes the dialog, as Cancel.
    if (controller_.HandleListKey(key) == SongHistoryController::KeyResult::CloseDialog) {
      EndModal(wxID_CANCEL);
    }
  }

  SongHistoryController& controller_;
  wxListBox* list_ = nullptr;
};

}  // namespace

bool CopyTextToClipboard(std::string_view text) {
  // The locker opens the clipboard and closes it again when the function returns.
  wxClipboardLocker locker;
  if (!locker) return false;
  // SetData takes ownership of the new data object.
  return wxTheClipboard->SetData(new wxTextDataObject(FromUtf8(text)));
}

void ShowSongHistoryDialog(wxWindow* parent, SongHistoryController& controller) {
  // The dialog lives on the stack and is destroyed when this function returns.
  SongHistoryDialog dialog(parent, controller);
  dialog.ShowModal();
  // The question callback points at this dialog; drop it with the dialog.
  controller.Close();
}

namespace {
// A static registration for the dialog id. When no SongHistoryModule is loaded, the dialog is not
// shown.
const DialogRegistration kRegistration{dialog::kSongHistory, [](wxWindow* parent, ModuleSet& modules) {
  if (auto* history = modules.Find<SongHistoryModule>()) ShowSongHistoryDialog(parent, history->Controller());
}};
}  // namespace

}  // namespace harkwell
