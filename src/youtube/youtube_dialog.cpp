// The YouTube dialog: the search field, the results list and the Load More,
// Download and Close buttons. Every decision is the controller's; searches
// run on workers, so the dialog answers keys all the time.
#include "youtube/youtube_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "base/command_ids.h"
#include "base/module_set.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "dialog_parts/list_accessibility_wx.h"
#include "i18n/localize.h"
#include "youtube/youtube_module.h"

namespace harkwell {
namespace {

// Window ids for the dialog's own controls; Close uses wxID_CANCEL.
constexpr int kSearchFieldId = 751;
constexpr int kResultsListId = 752;
constexpr int kLoadMoreButtonId = 753;
constexpr int kDownloadButtonId = 754;

// Localize's text is read as UTF-8 into a wxString.
wxString Text(std::string_view key) {
  const std::string text = Localize(key);
  return wxString::FromUTF8(text.data(), text.size());
}

class YouTubeDialog;
// The one open dialog, or null; ShowYouTubeDialog raises it instead of making a second one. It is
// set in the constructor and cleared on close and in the destructor.
YouTubeDialog* openDialog = nullptr;

class YouTubeDialog : public wxDialog, public YouTubeResultsView {
 public:
  YouTubeDialog(wxWindow* parent, std::weak_ptr<YouTubeSearchController> logic)
      : wxDialog(parent, dialog::kYouTube, Text("YouTube"), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        controller_(std::move(logic)) {
    // Each label is created right before its control so GTK links the two.
    auto* searchLabel = new wxStaticText(this, wxID_ANY, Text("&Search or paste URL:"));
    field_ = new wxTextCtrl(this, kSearchFieldId, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    // The field cannot take a longer query than the controller accepts.
    field_->SetMaxLength(YouTubeSearchController::kMaximumQueryCharacters);
    auto* resultsLabel = new wxStaticText(this, wxID_ANY, Text("&Results:"));
    list_ = new wxListBox(this, kResultsListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    NameListAfterLabel(list_, resultsLabel);
    loadMore_ = new wxButton(this, kLoadMoreButtonId, Text("&Load More"));
    auto* download = new wxButton(this, kDownloadButtonId, Text("&Download"));
    auto* close = new wxButton(this, wxID_CANCEL, Text("Close"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(loadMore_, 0, wxRIGHT, FromDIP(5));
    buttons->Add(download, 0);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(searchLabel, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(7));
    column->Add(field_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(7));
    column->Add(resultsLabel, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(7));
    column->Add(list_, 1, wxEXPAND | wxALL, FromDIP(7));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(7));
    SetSizer(column);
    // The minimum size is in plain pixels; the starting size is scaled for the screen's DPI.
    SetMinSize(wxSize(400, 300));
    SetSize(FromDIP(wxSize(600, 420)));

    field_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
      const std::string text = field_->GetValue().utf8_string();
      // text is captured by reference; Use runs the action before it returns, while text is still
      // alive.
      Use([&text](YouTubeSearchController& controller) { controller.Search(text); });
    });
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
      Use([this](YouTubeSearchController& controller) { controller.SelectionMoved(list_->GetSelection()); });
    });
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { PlaySelected(); });
    loadMore_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      Use([](YouTubeSearchController& controller) { controller.LoadMore(); });
    });
    download->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      Use([this](YouTubeSearchController& controller) { controller.Download(list_->GetSelection()); });
    });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseAndDestroy(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseAndDestroy(); });
    Bind(wxEVT_CHAR_HOOK, &YouTubeDialog::OnCharHook, this);

    openDialog = this;
    // Open gets this dialog as its YouTubeResultsView, after all controls and bindings are in
    // place.
    Use([this](YouTubeSearchController& controller) { controller.Open(*this); });
  }

  ~YouTubeDialog() override {
    // This repeats Close and the reset of openDialog, so both happen however the window is
    // destroyed, including after CloseAndDestroy has already done them.
    Use([this](YouTubeSearchController& controller) { controller.Close(*this); });
    if (openDialog == this) openDialog = nullptr;
  }

  void FocusSearchField() {
    field_->SetFocus();
    // Focus is set now and again once pending events are handled, so it ends in the field even if
    // showing the dialog moves it after this call.
    CallAfter([this] { field_->SetFocus(); });
  }

  // A page added below keeps the list as it is, so the screen reader stays
  // on the line it was reading; anything else refills it.
  void ShowResults(const std::vector<std::string>& lines, int selection) override {
    // Trace: with 20 lines shown and 40 given whose first 20 match, only the last 20 are appended.
    // With fewer lines, or any differing line among the first 20, the list is replaced with all of
    // them.
    const unsigned shown = list_->GetCount();
    bool extends = lines.size() >= shown;
    for (unsigned line = 0; extends && line < shown; ++line) {
      extends = list_->GetString(line) == wxString::FromUTF8(lines[line]);
    }
    wxArrayString added;
    for (std::size_t line = extends ? shown : 0; line < lines.size(); ++line) added.Add(wxString::FromUTF8(lines[line]));
    if (extends) {
      if (!added.IsEmpty()) list_->Append(added);
    } else {
      list_->Set(added);
    }
    // A negative or out-of-range selection is not applied.
    if (selection >= 0 && static_cast<unsigned>(selection) < list_->GetCount()) list_->SetSelection(selection);
  }

  void EnableLoadMore(bool enabled) override { loadMore_->Enable(enabled); }

 private:
  // The module may be gone when the program ends with the dialog open.
  template <class Action>
  void Use(Action action) {
    // Each call locks the weak pointer anew. When the controller is gone, the action is dropped
    // and the event does nothing.
    if (const auto controller = controller_.lock()) action(*controller);
  }

  void PlaySelected() {
    Use([this](YouTubeSearchController& controller) { controller.Play(list_->GetSelection()); });
  }

  void CloseAndDestroy() {
    Use([this](YouTubeSearchController& controller) { controller.Close(*this); });
    if (openDialog == this) openDialog = nullptr;
    // Destroy on a top-level window deletes it later, through wx's pending deletions, and the
    // destructor then does its own cleanup.
    Destroy();
  }

  // Escape closes from anywhere; Enter on the list plays the selected result
  // (the field's Enter is its own event).
  void OnCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Only unmodified Escape closes; with Shift or Ctrl held it passes on like any other key.
    if (event.GetModifiers() == wxMOD_NONE && key == WXK_ESCAPE) return CloseAndDestroy();
    // Enter anywhere else, including the field, is skipped on to the control.
    if (FindFocus() == list_ && event.GetModifiers() == wxMOD_NONE && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
      return PlaySelected();
    }
    // Skip lets every other key reach the focused control.
    event.Skip();
  }

  std::weak_ptr<YouTubeSearchController> controller_;
  wxTextCtrl* field_ = nullptr;
  wxListBox* list_ = nullptr;
  wxButton* loadMore_ = nullptr;
};

// Registered during static initialization for dialog::kYouTube; when the set has no YouTubeModule,
// nothing opens.
const DialogRegistration kRegistration{dialog::kYouTube, [](wxWindow* parent, ModuleSet& modules) {
  if (auto* youtube = modules.Find<YouTubeModule>()) ShowYouTubeDialog(parent, *youtube);
}};

}  // namespace

void ShowYouTubeDialog(wxWindow* parent, YouTubeModule& module) {
  // Show in case the dialog was hidden, then Raise to bring it to the front.
  if (openDialog != nullptr) {
    openDialog->Show();
    openDialog->Raise();
    return;
  }
  // Created with new and owned by wx; it deletes itself through Destroy.
  auto* dialog = new YouTubeDialog(parent, module.SearchHandle());
  dialog->Show();
  dialog->FocusSearchField();
}

}  // namespace harkwell
