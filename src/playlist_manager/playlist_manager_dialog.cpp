// The wx face of the playlist manager: a native GTK list (wxDataViewListCtrl,
// which Orca reads) with multiple selection, a Save button and the key hint.
// Every decision is the controller's; this file maps keys and shows results.
#include "playlist_manager/playlist_manager_dialog.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <optional>
#include <string>
#include <vector>

#include "dialog_parts/list_accessibility_wx.h"
#include "dialog_parts/message_icon_wx.h"
#include "dialog_parts/picker_folder_wx.h"
#include "i18n/localize.h"
#include "i18n/translate_wx.h"
#include "playlist_manager/playlist_manager_controller.h"
#include "base/command_ids.h"
#include "base/module_set.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "playlist_manager/playlist_manager_module.h"

namespace harkwell {
namespace {

constexpr int kDialogId = 930;
constexpr int kListId = 931;
constexpr int kSaveButtonId = 932;
constexpr int kMarginPixels = 7;
constexpr int kInitialWidth = 560;
constexpr int kInitialHeight = 380;

constexpr const char* kHint =
    "Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close";

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

class PlaylistManagerDialog final : public wxDialog, public PlaylistManagerView {
 public:
  PlaylistManagerDialog(wxWindow* parent, PlaylistManagerController& controller)
      : wxDialog(parent, kDialogId, "Playlist Manager", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        controller_(controller) {
    // The hint is created right before the list, so it becomes the list's
    // label and a screen reader speaks the keys when the list gets focus.
    auto* hint = new wxStaticText(this, wxID_ANY, kHint);
    list_ = new wxDataViewListCtrl(this, kListId, wxDefaultPosition, wxDefaultSize, wxDV_MULTIPLE | wxDV_NO_HEADER);
    list_->AppendTextColumn(wxEmptyString, wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_AUTOSIZE);
    auto* save = new wxButton(this, kSaveButtonId, "&Save...");
    TranslateDialog(this);
    NameListAfterLabel(list_, hint);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(hint, 0, wxLEFT | wxRIGHT | wxTOP, kMarginPixels);
    sizer->Add(list_, 1, wxEXPAND | wxALL, kMarginPixels);
    sizer->Add(save, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMarginPixels);
    SetSizer(sizer);
    SetMinSize(wxSize(kPlaylistManagerMinimumWidth, kPlaylistManagerMinimumHeight));
    SetSize(FromDIP(wxSize(kInitialWidth, kInitialHeight)));
    CentreOnParent();

    Bind(wxEVT_CHAR_HOOK, &PlaylistManagerDialog::OnCharHook, this);
    list_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &PlaylistManagerDialog::OnActivated, this);
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { controller_.Save(); });
  }

  void FocusList() { list_->SetFocus(); }

  // A queue of the same length (a move) replaces only the lines that changed,
  // which keeps long queues quick. Each is removed and inserted again: a text
  // rewritten in place would keep its old name in the accessibility tree.
  void ShowLines(const std::vector<std::string>& lines, const ListSelection& selection) override {
    list_->Freeze();
    wxVector<wxVariant> values(1);
    if (lines.size() == shownLines_.size()) {
      for (std::size_t row = 0; row < lines.size(); ++row) {
        if (lines[row] == shownLines_[row]) continue;
        values[0] = FromUtf8(lines[row]);
        list_->DeleteItem(static_cast<unsigned>(row));
        list_->InsertItem(static_cast<unsigned>(row), values);
      }
    } else {
      list_->DeleteAllItems();
      for (const std::string& line : lines) {
        values[0] = FromUtf8(line);
        list_->AppendItem(values);
      }
    }
    shownLines_ = lines;
    list_->Thaw();
    ShowSelection(selection);
  }

  void ShowSelection(const ListSelection& selection) override {
    wxDataViewItemArray items;
    for (const int row : selection.selected) {
      if (IsRow(row)) items.push_back(list_->RowToItem(row));
    }
    list_->SetSelections(items);
    if (IsRow(selection.focused)) {
      const wxDataViewItem focused = list_->RowToItem(selection.focused);
      list_->SetCurrentItem(focused);
      list_->EnsureVisible(focused);
    }
  }

  void CloseView() override {
    if (IsModal()) EndModal(wxID_CANCEL);
  }

  std::optional<std::string> AskSavePath() override {
    wxString wildcard;
    for (const PlaylistSaveFilter& filter : kPlaylistSaveFilters) {
      if (!wildcard.empty()) wildcard += "|";
      wildcard += FromUtf8(Localize(filter.label)) + "|" + FromUtf8(filter.pattern);
    }
    wxFileDialog dialog(this, FromUtf8(Localize("Save Playlist")), PickerStartFolder(),
                        FromUtf8(kPlaylistSaveInitialName), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    LabelPickerButtons(dialog, "BTN_SAVE");
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    RememberPickerFolder(dialog.GetDirectory());
    const std::string chosen(dialog.GetPath().utf8_str());
    std::string path = WithPlaylistExtension(chosen, dialog.GetFilterIndex());
    // The file dialog asked about the name as typed; a file that the added
    // extension would replace gets the same question here.
    if (path != chosen && wxFileExists(FromUtf8(path)) && !ConfirmReplace(path)) return std::nullopt;
    return path;
  }

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    wxMessageBox(FromUtf8(text), FromUtf8(caption), wxOK | MessageIconStyle(icon), this);
  }

 private:
  bool IsRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < shownLines_.size(); }

  ListSelection CurrentSelection() const {
    ListSelection selection;
    wxDataViewItemArray items;
    list_->GetSelections(items);
    for (const wxDataViewItem& item : items) selection.selected.push_back(list_->ItemToRow(item));
    const wxDataViewItem focused = list_->GetCurrentItem();
    selection.focused = focused.IsOk() ? list_->ItemToRow(focused) : -1;
    return selection;
  }

  bool ConfirmReplace(const std::string& path) {
    wxString question = FromUtf8(Localize("%s already exists.\nDo you want to replace it?"));
    question.Replace("%s", FromUtf8(path));
    return wxMessageBox(question, FromUtf8(Localize("Save Playlist")), wxYES_NO | wxICON_WARNING, this) == wxYES;
  }

  bool ListHasFocus() const {
    for (const wxWindow* focus = FindFocus(); focus != nullptr; focus = focus->GetParent()) {
      if (focus == list_) return true;
    }
    return false;
  }

  // The list claims its keys before GTK's tree view sees them; anything it
  // does not use (a move at the edge, say) goes on to the tree view.
  void OnCharHook(wxKeyEvent& event) {
    if (!ListHasFocus()) {
      event.Skip();
      return;
    }
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    bool handled = true;
    if (modifiers == wxMOD_NONE && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
      controller_.Play(CurrentSelection().focused);
    } else if (modifiers == wxMOD_NONE && key == WXK_ESCAPE) {
      CloseView();
    } else if (modifiers == wxMOD_NONE && (key == WXK_DELETE || key == WXK_NUMPAD_DELETE)) {
      controller_.Delete(CurrentSelection());
    } else if (modifiers == wxMOD_CONTROL && key == 'A') {
      controller_.SelectAll();
    } else if (modifiers == wxMOD_CONTROL && key == 'V') {
      controller_.Paste(CurrentSelection());
    } else if (modifiers == wxMOD_ALT && (key == WXK_UP || key == WXK_NUMPAD_UP)) {
      handled = controller_.MoveUp(CurrentSelection());
    } else if (modifiers == wxMOD_ALT && (key == WXK_DOWN || key == WXK_NUMPAD_DOWN)) {
      handled = controller_.MoveDown(CurrentSelection());
    } else {
      handled = false;
    }
    if (!handled) event.Skip();
  }

  void OnActivated(wxDataViewEvent& event) {
    const wxDataViewItem item = event.GetItem();
    controller_.Play(item.IsOk() ? list_->ItemToRow(item) : CurrentSelection().focused);
  }

  PlaylistManagerController& controller_;
  wxDataViewListCtrl* list_ = nullptr;
  std::vector<std::string> shownLines_;
};

// Keeps the controller's "open" registration exactly as long as the dialog runs.
class OpenRegistration {
 public:
  OpenRegistration(PlaylistManagerController& controller, PlaylistManagerView& view) : controller_(controller) {
    controller_.Opened(view);
  }
  ~OpenRegistration() { controller_.Closed(); }
  OpenRegistration(const OpenRegistration&) = delete;
  OpenRegistration& operator=(const OpenRegistration&) = delete;

 private:
  PlaylistManagerController& controller_;
};

}  // namespace

void ShowPlaylistManagerDialog(wxWindow* parent, PlaylistManagerController& controller) {
  PlaylistManagerDialog dialog(parent, controller);
  const OpenRegistration registration(controller, dialog);
  dialog.FocusList();
  dialog.ShowModal();
}

namespace {
const DialogRegistration kRegistration{dialog::kPlaylistManager, [](wxWindow* parent, ModuleSet& modules) {
  if (auto* manager = modules.Find<PlaylistManagerModule>()) ShowPlaylistManagerDialog(parent, manager->Controller());
}};
}  // namespace

}  // namespace harkwell
