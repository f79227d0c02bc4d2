// The Bookmarks dialog: a view choice, a hint, the list and a Close button.
// Every decision is the controller's; this file moves lines and keys only.
#include "bookmarks/bookmarks_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialog_parts/list_accessibility_wx.h"
#include "bookmarks/bookmarks_controller.h"
#include "base/command_ids.h"
#include "base/module_set.h"
#include "bookmarks/bookmarks_module.h"
#include "dialog_parts/dialog_registry_wx.h"

namespace harkwell {
namespace {

// The dialog's own window id and its two controls' ids; 810 matches the dialog number given in the
// header.
constexpr int kBookmarksDialogId = 810;
constexpr int kBookmarkListId = 811;
constexpr int kViewChoiceId = 812;

// The controller's texts are UTF-8. The conversion takes exactly text.size() bytes rather than
// stopping at a terminator.
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

class BookmarksDialog : public wxDialog {
 public:
  // The title comes from the controller's texts, so the base constructor is given an empty one.
  // The controller must already be opened, since its view and lines are read at the end.
  BookmarksDialog(wxWindow* parent, BookmarksController& controller)
      : wxDialog(parent, kBookmarksDialogId, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        controller_(controller) {
    const BookmarksController::Texts texts = BookmarksController::DialogTexts();
    SetTitle(FromUtf8(texts.title));

    // Each label is created right before its control so GTK links the two
    // and the screen reader reads the label with the control.
    auto* showLabel = new wxStaticText(this, wxID_ANY, FromUtf8(texts.showLabel));
    wxArrayString viewNames;
    for (const std::string& name : texts.viewNames) viewNames.Add(FromUtf8(name));
    // The choice lists the view names in the order of the View enum (CurrentFile = 0, AllBookmarks
    // = 1), so a choice index casts straight to a View here and in OnViewChosen.
    view_ = new wxChoice(this, kViewChoiceId, wxDefaultPosition, wxDefaultSize, viewNames);
    auto* hint = new wxStaticText(this, wxID_ANY, FromUtf8(texts.hint));
    list_ = new wxListBox(this, kBookmarkListId, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                          wxLB_SINGLE);
    NameListAfterLabel(list_, hint);
    // The wxID_CANCEL id makes this button end the modal dialog with wxID_CANCEL without a handler
    // of its own.
    auto* close = new wxButton(this, wxID_CANCEL, FromUtf8(texts.close));

    auto* viewRow = new wxBoxSizer(wxHORIZONTAL);
    viewRow->Add(showLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    viewRow->Add(view_, 0, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(viewRow, 0, wxALL, FromDIP(7));
    column->Add(hint, 0, wxLEFT | wxRIGHT, FromDIP(7));
    column->Add(list_, 1, wxEXPAND | wxALL, FromDIP(7));
    column->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(7));
    SetSizer(column);
    // The minimum size is in plain pixels, while the starting size is scaled for the screen's DPI.
    SetMinSize(wxSize(300, 200));
    SetSize(FromDIP(wxSize(460, 320)));

    view_->Bind(wxEVT_CHOICE, &BookmarksDialog::OnViewChosen, this);
    list_->Bind(wxEVT_LISTBOX, &BookmarksDialog::OnListSelection, this);
    list_->Bind(wxEVT_LISTBOX_DCLICK, &BookmarksDialog::OnListActivated, this);
    Bind(wxEVT_CHAR_HOOK, &BookmarksDialog::OnCharHook, this);

    // The choice mirrors the view Open picked: the current file's when something was current, else
    // all bookmarks.
    view_->SetSelection(static_cast<int>(controller_.CurrentView()));
    FillList();
    list_->SetFocus();
    // The queued second call focuses the list again once the modal loop is running, in case the
    // first call, made before the window was shown, did not hold.
    CallAfter([this] { list_->SetFocus(); });
  }

 private:
  // Replaces every line and mirrors the controller's selection. With no lines the selection stays
  // -1 and nothing is selected.
  void FillList() {
    wxArrayString lines;
    for (const std::string& line : controller_.LineTexts()) lines.Add(FromUtf8(line));
    list_->Set(lines);
    if (controller_.Selection() >= 0) list_->SetSelection(controller_.Selection());
  }

  void OnViewChosen(wxCommandEvent&) {
    const int choice = view_->GetSelection();
    if (choice == wxNOT_FOUND) return;
    controller_.SetView(static_cast<BookmarksController::View>(choice));
    FillList();
    list_->SetFocus();
  }

  // When nothing is selected, the list returns wxNOT_FOUND (-1), which the controller also takes
  // as no selection.
  void OnListSelection(wxCommandEvent&) { controller_.Select(list_->GetSelection()); }

  void OnListActivated(wxCommandEvent&) {
    controller_.Select(list_->GetSelection());
    if (controller_.PlaySelected()) EndModal(wxID_OK);
  }

  // The list claims Enter, Delete and Escape before the dialog's default
  // button and escape handling see them.
  void OnCharHook(wxKeyEvent& event) {
    // Modified keys, and keys sent while focus is elsewhere (the choice, the button), take the
    // dialog's normal handling.
    if (FindFocus() != list_ || event.GetModifiers() != wxMOD_NONE) {
      event.Skip();
      return;
    }
    BookmarksController::ListKey key;
    switch (event.GetKeyCode()) {
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        key = BookmarksController::ListKey::Enter;
        break;
      case WXK_DELETE:
      case WXK_NUMPAD_DELETE:
        key = BookmarksController::ListKey::Delete;
        break;
      case WXK_ESCAPE:
        key = BookmarksController::ListKey::Escape;
        break;
      default:
        event.Skip();
        return;
    }
    const int selectedLine = list_->GetSelection();
    // The controller acts on the line the list shows as selected, which may differ from its own
    // after mouse or type-ahead moves.
    controller_.Select(selectedLine);
    // HandleListKey returns Handled whether or not a delete ran, so a shorter shown list is the
    // only sign that a line went.
    const std::size_t shownBefore = controller_.ShownBookmarks().size();
    if (controller_.HandleListKey(key) == BookmarksController::KeyResult::CloseDialog) {
      EndModal(key == BookmarksController::ListKey::Enter ? wxID_OK : wxID_CANCEL);
      return;
    }
    if (controller_.ShownBookmarks().size() < shownBefore) {
      // Removing the one line, rather than refilling, keeps the screen reader
      // on the list and lets it read the line that takes its place.
      list_->Delete(static_cast<unsigned int>(selectedLine));
      if (controller_.Selection() >= 0) list_->SetSelection(controller_.Selection());
    }
  }

  BookmarksController& controller_;
  wxChoice* view_ = nullptr;
  wxListBox* list_ = nullptr;
};

}  // namespace

// Open runs before the dialog is built, because the constructor reads the view, lines and
// selection it sets.
void ShowBookmarksDialog(wxWindow* parent, BookmarksController& controller) {
  controller.Open();
  BookmarksDialog dialog(parent, controller);
  dialog.ShowModal();
}

namespace {
// When no BookmarksModule has joined the set, the registration shows nothing.
const DialogRegistration kRegistration{dialog::kBookmarks, [](wxWindow* parent, ModuleSet& modules) {
  if (auto* bookmarks = modules.Find<BookmarksModule>()) ShowBookmarksDialog(parent, bookmarks->Controller());
}};
}  // namespace

}  // namespace harkwell
