// The Podcasts dialog: two notebook tabs of labelled, named lists, fields and
// buttons. Keys are routed by the control that has the focus, as the
// controller's operations name them; every decision is the controller's.
#include "podcasts/podcasts_dialog.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/command_ids.h"
#include "base/ui_port.h"
#include "base/module_set.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "dialog_parts/list_accessibility_wx.h"
#include "dialog_parts/text_prompt_dialog.h"
#include "dialog_parts/uniform_rows_wx.h"
#include "i18n/localize.h"
#include "i18n/translate_wx.h"
#include "podcasts/add_podcast_dialog.h"
#include "podcasts/itunes_search.h"
#include "podcasts/podcasts_controller.h"
#include "podcasts/podcasts_module.h"

namespace harkwell {
namespace {

// Window ids through which the buttons are bound to their actions; the labels and hints use
// literal ids of their own, and the description label and a few others take wxID_ANY.
enum ControlId {
  kNotebookId = 951,
  kSubscriptionListId = 952,
  kEpisodeListId = 953,
  kDescriptionId = 955,
  kRefreshId = 956,
  kSearchFieldId = 960,
  kSearchButtonId = 961,
  kResultListId = 962,
  kSubscribeId = 963,
  kAddUrlId = 964,
  kDownloadId = 975,
  kImportId = 976,
  kDownloadAllId = 977,
  kExportId = 978,
};

// A raw pixel border used throughout the sizers; unlike the list sizes, it is not passed through
// FromDIP.
constexpr int kMarginPixels = 7;

// The controller speaks UTF-8 std::string while wx wants wxString; the size is passed explicitly,
// so a string_view without a terminating null converts correctly.
wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }
std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }

// The row under the selection of a single-selection list; -1 when none.
int SelectedRow(const wxDataViewListCtrl* list) {
  // wxNOT_FOUND is mapped to -1 so that callers can test for a row with >= 0.
  const int row = list->GetSelectedRow();
  return row == wxNOT_FOUND ? -1 : row;
}

void SelectRow(wxDataViewListCtrl* list, int row) {
  // A row outside the list, such as -1 or any row of an empty list, leaves the selection as it
  // was.
  if (row < 0 || row >= list->GetItemCount()) return;
  const wxDataViewItem item = list->RowToItem(row);
  // Clearing first matters for the multiple-selection episode list, so that it ends up with
  // exactly this one row selected.
  list->UnselectAll();
  list->Select(item);
  // Moving the cursor as well matters because the description follows the current item, not the
  // selection.
  list->SetCurrentItem(item);
  list->EnsureVisible(item);
}

// The parent window owns the button; its label is a source string that TranslateDialog replaces
// once both tabs are built.
wxButton* AddButton(wxWindow* parent, wxSizer* row, int id, const char* label) {
  auto* button = new wxButton(parent, id, label);
  row->Add(button, 0, wxRIGHT, kMarginPixels);
  return button;
}

class PodcastsDialog final : public wxDialog {
 public:
  // Order matters: both tabs are built and translated before the pages are added, the events are
  // bound, and only then does the controller open and lend its callbacks, so that FillList can
  // read the subscriptions Open has just loaded.
  PodcastsDialog(wxWindow* parent, PodcastsController& controller)
      : wxDialog(parent, dialog::kPodcasts, "Podcasts", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        controller_(controller) {
    notebook_ = new wxNotebook(this, kNotebookId);
    BuildSubscriptionsTab();
    BuildSearchTab();
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    SetEscapeId(wxID_CANCEL);
    for (wxWindow* page : {subscriptionsPage_, searchPage_}) TranslateDialog(page);
    TranslateDialog(this);
    // The page titles are not control labels, so they are localized here directly; true makes
    // Subscriptions the page shown first.
    notebook_->AddPage(subscriptionsPage_, FromUtf8(Localize("Subscriptions")), true);
    notebook_->AddPage(searchPage_, FromUtf8(Localize("Search")));
    // This runs after translation, so whatever the lists take from their labels is the translated
    // text.
    NameListAfterLabel(subscriptions_, subscriptionsLabel_);
    NameListAfterLabel(episodes_, episodesLabel_);
    NameListAfterLabel(results_, resultsLabel_);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(notebook_, 1, wxEXPAND | wxALL, kMarginPixels);
    column->Add(close, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, kMarginPixels);
    SetSizer(column);
    // The minimum size is in raw pixels, while the starting size of 820 by 560 is scaled for the
    // display's DPI.
    SetMinSize(wxSize(400, 250));
    SetSize(FromDIP(wxSize(820, 560)));
    CentreOnParent();
    BindEvents();
    // Every callback in the desktop captures this dialog; each way out of the dialog calls
    // controller_.Close.
    controller_.Open(Desktop());
    FillList(PodcastsList::Subscriptions, 0);
    subscriptions_->SetFocus();
    // The focus is set again once the event loop runs the queued call, which is after ShowModal
    // has begun.
    CallAfter([this] { subscriptions_->SetFocus(); });
  }

 private:
  void BuildSubscriptionsTab() {
    subscriptionsPage_ = new wxPanel(notebook_);
    wxPanel* page = subscriptionsPage_;
    subscriptionsLabel_ = new wxStaticText(page, 965, "&Subscriptions:");
    // The subscription list allows a single selection, because every action on it takes one row.
    subscriptions_ = new wxDataViewListCtrl(page, kSubscriptionListId, wxDefaultPosition, wxDefaultSize,
                                            wxDV_SINGLE | wxDV_NO_HEADER);
    UseUniformRows(subscriptions_);
    episodesLabel_ = new wxStaticText(page, 966, "&Episodes:");
    // The episode list allows multiple selections, because Download and Enter act on every
    // selected episode.
    episodes_ = new wxDataViewListCtrl(page, kEpisodeListId, wxDefaultPosition, wxDefaultSize,
                                       wxDV_MULTIPLE | wxDV_NO_HEADER);
    UseUniformRows(episodes_);
    auto* descriptionLabel = new wxStaticText(page, wxID_ANY, "Descrip&tion:");
    description_ = new wxTextCtrl(page, kDescriptionId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_READONLY);
    auto* hint = new wxStaticText(page, 967, "Enter = load/play, Delete = unsubscribe, F5 = refresh, Escape = close");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    AddButton(page, buttons, kDownloadId, "&Download");
    AddButton(page, buttons, kDownloadAllId, "Download &All");
    AddButton(page, buttons, kExportId, "&Export OPML...");
    AddButton(page, buttons, kRefreshId, "&Refresh");

    // Lists and boxes never shrink to nothing (GTK complains of a scroll
    // bar with no room).
    for (wxWindow* control : std::initializer_list<wxWindow*>{subscriptions_, episodes_, description_}) {
      control->SetMinSize(FromDIP(wxSize(120, 60)));
    }
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(subscriptionsLabel_, 0, wxBOTTOM, 2);
    left->Add(subscriptions_, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(episodesLabel_, 0, wxBOTTOM, 2);
    right->Add(episodes_, 2, wxEXPAND | wxBOTTOM, kMarginPixels);
    right->Add(descriptionLabel, 0, wxBOTTOM, 2);
    right->Add(description_, 1, wxEXPAND);
    // The episode column gets twice the width of the subscription column, and inside it the
    // episode list gets twice the height of the description.
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(left, 1, wxEXPAND | wxRIGHT, kMarginPixels);
    lists->Add(right, 2, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(lists, 1, wxEXPAND | wxALL, kMarginPixels);
    column->Add(hint, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMarginPixels);
    column->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMarginPixels);
    page->SetSizer(column);
  }

  void BuildSearchTab() {
    searchPage_ = new wxPanel(notebook_);
    wxPanel* page = searchPage_;
    auto* searchLabel = new wxStaticText(page, 968, "&Search iTunes:");
    searchField_ = new wxTextCtrl(page, kSearchFieldId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_PROCESS_ENTER);
    // The length cap is the one the iTunes search code declares for a search term.
    searchField_->SetMaxLength(kSearchTermCharacters);
    auto* searchButton = new wxButton(page, kSearchButtonId, "&Search");
    resultsLabel_ = new wxStaticText(page, wxID_ANY, "&Results:");
    results_ = new wxDataViewListCtrl(page, kResultListId, wxDefaultPosition, wxDefaultSize,
                                      wxDV_SINGLE | wxDV_NO_HEADER);
    UseUniformRows(results_);
    auto* hint = new wxStaticText(page, 969, "Enter = preview, Escape = close");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    AddButton(page, buttons, kSubscribeId, "S&ubscribe");
    AddButton(page, buttons, kImportId, "&Import OPML...");
    AddButton(page, buttons, kAddUrlId, "&Add URL...");

    results_->SetMinSize(FromDIP(wxSize(120, 60)));
    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(searchField_, 1, wxRIGHT, kMarginPixels);
    searchRow->Add(searchButton, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(searchLabel, 0, wxLEFT | wxRIGHT | wxTOP, kMarginPixels);
    column->Add(searchRow, 0, wxEXPAND | wxALL, kMarginPixels);
    column->Add(resultsLabel_, 0, wxLEFT | wxRIGHT, kMarginPixels);
    column->Add(results_, 1, wxEXPAND | wxALL, kMarginPixels);
    column->Add(hint, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMarginPixels);
    column->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMarginPixels);
    page->SetSizer(column);
  }

  void BindEvents() {
    Bind(wxEVT_CHAR_HOOK, &PodcastsDialog::OnCharHook, this);
    // Skip lets wx's default close handling go on to end the dialog after the controller has let
    // go of its work.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      controller_.Close();
      event.Skip();
    });
    // The helper binds a button id to an action that takes no arguments.
    const auto on = [this](int id, auto action) {
      Bind(wxEVT_BUTTON, [action](wxCommandEvent&) { action(); }, id);
    };
    on(kDownloadId, [this] { controller_.DownloadSelected(SelectedEpisodes()); });
    on(kDownloadAllId, [this] { controller_.DownloadAll(); });
    on(kExportId, [this] { controller_.ExportOpml(); });
    // With nothing selected, -1 is passed on and the controller decides what that means.
    on(kRefreshId, [this] { controller_.Refresh(SelectedRow(subscriptions_)); });
    on(kSearchButtonId, [this] { controller_.Search(ToUtf8(searchField_->GetValue())); });
    on(kSubscribeId, [this] { controller_.Subscribe(SelectedRow(results_)); });
    on(kImportId, [this] { controller_.ImportOpml(); });
    on(kAddUrlId, [this] { controller_.AddUrl(); });
    on(wxID_CANCEL, [this] { Finish(); });
    subscriptions_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { LoadSelectedSubscription(); });
    // The char hook consumes Enter on this list to show a preview, so activation here comes from a
    // double-click, which subscribes.
    results_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { controller_.Subscribe(SelectedRow(results_)); });
    episodes_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& event) {
      const wxDataViewItem item = event.GetItem();
      // A double-click plays only the clicked row, whereas Enter, through the char hook, plays
      // every selected row.
      if (item.IsOk()) controller_.PlayEpisodes({episodes_->ItemToRow(item)});
    });
    // The cursor of the episode list moves with or without the selection
    // (Ctrl+arrows): the description follows it whichever way it moved.
    episodes_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& event) {
      ShowFocusedDescription();
      event.Skip();
    });
    episodes_->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
      // Key-up and mouse-up fire often, but ShowFocusedDescription returns at once when the
      // current row is unchanged.
      ShowFocusedDescription();
      event.Skip();
    });
    episodes_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
      ShowFocusedDescription();
      event.Skip();
    });
    description_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      // Tabbing into the description starts reading at its first character.
      description_->SetInsertionPoint(0);
      event.Skip();
    });
  }

  PodcastsDesktop Desktop() {
    PodcastsDesktop desktop;
    desktop.askYesNo = [this](std::string_view question, std::string_view caption) {
      // Only an explicit Yes counts as true; closing the message box counts as No.
      return wxMessageBox(FromUtf8(question), FromUtf8(caption), wxYES_NO | wxICON_QUESTION, this) == wxYES;
    };
    desktop.showText = [this](std::string_view title, std::string_view text) {
      TextPrompt viewer;
      viewer.dialogId = dialog::kTextViewer;
      viewer.caption = std::string(title);
      viewer.text = std::string(text);
      // The text is shown in the read-only text viewer dialog, under the title the controller
      // gives.
      viewer.readOnly = true;
      RunTextPromptDialog(this, viewer);
    };
    desktop.askAddPodcast = [this] { return RunAddPodcastDialog(this); };
    desktop.askImportPath = [this] { return AskImportPath(); };
    desktop.askExportPath = [this] { return AskExportPath(); };
    desktop.listChanged = [this](PodcastsList list, int select) { FillList(list, select); };
    desktop.moveFocus = [this](PodcastsList list) { MoveFocus(list); };
    return desktop;
  }

  std::optional<std::string> AskImportPath() {
    wxFileDialog picker(this, FromUtf8(Localize("Import OPML")), wxEmptyString, wxEmptyString,
                        "OPML Files (*.opml;*.xml)|*.opml;*.xml|All Files (*.*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling yields nullopt, which the controller takes as giving up quietly.
    if (picker.ShowModal() != wxID_OK) return std::nullopt;
    return ToUtf8(picker.GetPath());
  }

  std::optional<std::string> AskExportPath() {
    // The suggested name is podcasts.opml, and the picker itself asks before overwriting the path
    // it returns.
    wxFileDialog picker(this, FromUtf8(Localize("Export OPML")), wxEmptyString, "podcasts.opml",
                        "OPML Files (*.opml)|*.opml|All Files (*.*)|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (picker.ShowModal() != wxID_OK) return std::nullopt;
    wxString path = picker.GetPath();
    // A name typed without an extension gets ".opml", as the filter says;
    // the file that name would replace is asked about here.
    if (picker.GetFilterIndex() == 0 && !path.Lower().EndsWith(".opml")) {
      path += ".opml";
      if (wxFileExists(path)) {
        wxString question = FromUtf8(Localize("%s already exists.\nDo you want to replace it?"));
        // The path is put in with Replace rather than a printf-style call, so a path containing %
        // stays literal.
        question.Replace("%s", path);
        if (wxMessageBox(question, FromUtf8(Localize("Export OPML")), wxYES_NO | wxICON_WARNING, this) != wxYES) {
          return std::nullopt;
        }
      }
    }
    return ToUtf8(path);
  }

  // Runs both from the constructor and from the controller through listChanged.
  void FillList(PodcastsList list, int select) {
    wxDataViewListCtrl* control = ListControl(list);
    // The old selection is read before SetRows refills the control.
    const int previous = SelectedRow(control);
    const std::vector<std::string> lines = controller_.Lines(list);
    SetRows(control, lines);
    const int count = static_cast<int>(lines.size());
    if (list == PodcastsList::Episodes) {
      SelectRow(control, select);
      // -2 never equals a row or the "none" value of -1, so the description is always rewritten
      // for the new episodes, even when the cursor lands on the same row number.
      shownEpisode_ = -2;
      ShowFocusedDescription();
      return;
    }
    // A list refilled after a change keeps its place where the change
    // does not name one.
    if (count > 0) SelectRow(control, select >= 0 ? std::min(select, count - 1) : std::clamp(previous, 0, count - 1));
  }

  wxDataViewListCtrl* ListControl(PodcastsList list) const {
    switch (list) {
      case PodcastsList::Subscriptions: return subscriptions_;
      case PodcastsList::Episodes: return episodes_;
      case PodcastsList::SearchResults: return results_;
    }
    // A value outside the three enumerators falls back to the subscription list.
    return subscriptions_;
  }

  void MoveFocus(PodcastsList list) { ListControl(list)->SetFocus(); }

  void ShowFocusedDescription() {
    // The current item is the keyboard cursor; with no cursor the row is -1, for which
    // DescriptionText returns empty text.
    const wxDataViewItem current = episodes_->GetCurrentItem();
    const int row = current.IsOk() ? episodes_->ItemToRow(current) : -1;
    if (row == shownEpisode_) return;
    shownEpisode_ = row;
    // ChangeValue, unlike SetValue, sends no text-changed event; the two calls after it bring the
    // text back to its top.
    description_->ChangeValue(FromUtf8(controller_.DescriptionText(row)));
    description_->SetInsertionPoint(0);
    description_->ShowPosition(0);
  }

  std::vector<int> SelectedEpisodes() const {
    wxDataViewItemArray items;
    episodes_->GetSelections(items);
    std::vector<int> rows;
    for (const wxDataViewItem& item : items) rows.push_back(episodes_->ItemToRow(item));
    // The rows are sorted so the controller gets them top to bottom, whatever order GetSelections
    // returns them in.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void LoadSelectedSubscription() {
    const int selected = SelectedRow(subscriptions_);
    // With no subscription selected, Enter and double-click do nothing.
    if (selected >= 0) controller_.LoadEpisodes(selected);
  }

  bool HasFocus(const wxWindow* control) const {
    // The focused window may be a child inside the control, so the walk goes up through the
    // parents until it reaches the control or the top.
    for (const wxWindow* focus = FindFocus(); focus != nullptr; focus = focus->GetParent()) {
      if (focus == control) return true;
    }
    return false;
  }

  // Escape closes the dialog from anywhere, even while work runs; Enter goes
  // to the focused control's action; the subscription list claims Delete
  // and Ctrl+Up/Down; F5 refreshes.
  void OnCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Modifiers are compared exactly, so Shift+Enter, for example, matches none of the keys below
    // and is skipped on to the control.
    const int modifiers = event.GetModifiers();
    const bool enter = modifiers == wxMOD_NONE && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER);
    if (modifiers == wxMOD_NONE && key == WXK_ESCAPE) return Finish();
    // F5 acts on the selected subscription from either tab.
    if (modifiers == wxMOD_NONE && key == WXK_F5) return controller_.Refresh(SelectedRow(subscriptions_));
    // The tabs change from anywhere in the dialog, lists included (whose
    // tree views would take Ctrl+Page Down for themselves).
    const bool nextTab = (modifiers == wxMOD_CONTROL && (key == WXK_TAB || key == WXK_PAGEDOWN));
    const bool previousTab = (modifiers == (wxMOD_CONTROL | wxMOD_SHIFT) && key == WXK_TAB) ||
                             (modifiers == wxMOD_CONTROL && key == WXK_PAGEUP);
    if (nextTab || previousTab) return ShowOtherTab();
    if (HasFocus(subscriptions_)) {
      if (enter) return LoadSelectedSubscription();
      if (modifiers == wxMOD_NONE && (key == WXK_DELETE || key == WXK_NUMPAD_DELETE)) {
        return controller_.Unsubscribe(SelectedRow(subscriptions_));
      }
      if (modifiers == wxMOD_CONTROL && (key == WXK_UP || key == WXK_DOWN)) {
        // The new row that MoveSubscription returns is not used here.
        controller_.MoveSubscription(SelectedRow(subscriptions_), key == WXK_UP ? -1 : 1);
        return;
      }
    } else if (enter && HasFocus(episodes_)) {
      return controller_.PlayEpisodes(SelectedEpisodes());
    } else if (enter && HasFocus(searchField_)) {
      return controller_.Search(ToUtf8(searchField_->GetValue()));
    } else if (enter && HasFocus(results_)) {
      const int selected = SelectedRow(results_);
      if (selected >= 0) controller_.Preview(selected);
      return;
    }
    // Every key handled above returns without Skip and is consumed; any other key, such as an
    // arrow or a typed letter, reaches the focused control.
    event.Skip();
  }

  // Two tabs: either key shows the other one, with the focus on its first
  // control (the subscription list, the search field).
  void ShowOtherTab() {
    // Page 0 is Subscriptions; ChangeSelection switches pages without sending page-changing
    // events.
    const bool toSearch = notebook_->GetSelection() == 0;
    notebook_->ChangeSelection(toSearch ? 1 : 0);
    if (toSearch) {
      searchField_->SetFocus();
    } else {
      subscriptions_->SetFocus();
    }
  }

  void Finish() {
    // The controller is closed before the modal loop ends, so its pending work is dropped at once;
    // the IsModal check guards EndModal, which is meant only for a modal dialog.
    controller_.Close();
    if (IsModal()) EndModal(wxID_CANCEL);
  }

  // ShowPodcastsDialog holds the dialog on its stack, so the referenced controller outlives it.
  PodcastsController& controller_;
  wxNotebook* notebook_ = nullptr;
  wxPanel* subscriptionsPage_ = nullptr;
  wxPanel* searchPage_ = nullptr;
  wxStaticText* subscriptionsLabel_ = nullptr;
  wxStaticText* episodesLabel_ = nullptr;
  wxStaticText* resultsLabel_ = nullptr;
  wxDataViewListCtrl* subscriptions_ = nullptr;
  wxDataViewListCtrl* episodes_ = nullptr;
  wxTextCtrl* description_ = nullptr;
  wxTextCtrl* searchField_ = nullptr;
  wxDataViewListCtrl* results_ = nullptr;
  // -2 means nothing has been shown yet, so the first ShowFocusedDescription call always writes
  // the text.
  int shownEpisode_ = -2;
};

const DialogRegistration kRegistration{dialog::kPodcasts, [](wxWindow* parent, ModuleSet& modules) {
  // If the module set holds no PodcastsModule, the command shows nothing.
  if (auto* podcasts = modules.Find<PodcastsModule>()) ShowPodcastsDialog(parent, podcasts->Controller());
}};

}  // namespace

void ShowPodcastsDialog(wxWindow* parent, PodcastsController& controller) {
  PodcastsDialog dialog(parent, controller);
  dialog.ShowModal();
  // Whatever way it closed, the controller lets go of this dialog.
  controller.Close();
}

}  // namespace harkwell
