// The Internet Radio dialog: a Favorites tab (the list, Add, Import, Export)
// and a Search tab (source, search field, country, results, Add to
// Favorites), and Close. Lines, keys and pickers move between the controls
// and the controller; every decision is the controller's.
#include "radio/radio_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/command_ids.h"
#include "base/module_set.h"
#include "dialog_parts/accessible_label_wx.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "dialog_parts/list_accessibility_wx.h"
#include "radio/radio_controller.h"
#include "radio/radio_module.h"
#include "radio/station_dialog.h"

namespace harkwell {
namespace {

// The design's control numbers, also the controls' window ids.
constexpr int kRadioDialogId = dialog::kRadio;
constexpr int kTabsId = 851;
constexpr int kFavoritesListId = 852;
constexpr int kAddButtonId = 853;
constexpr int kImportButtonId = 854;
constexpr int kSearchFieldId = 855;
constexpr int kSearchButtonId = 856;
constexpr int kResultListId = 857;
constexpr int kAddToFavoritesId = 858;
constexpr int kSourceChoiceId = 859;
constexpr int kExportButtonId = 863;
constexpr int kCountryBoxId = 864;
constexpr int kCountryLabelId = 865;
constexpr int kStationsLabelId = 866;

// Controller strings are UTF-8; passing the length converts the whole std::string rather than
// stopping at a null byte.
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }
std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }

// wxClipboardLocker opens the clipboard and closes it again when it goes out of scope. If the
// clipboard cannot be opened, this returns false without touching it. Otherwise SetData takes
// ownership of the new text object and its result is returned.
bool CopyToClipboard(std::string_view text) {
  wxClipboardLocker locker;
  if (!locker) return false;
  return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.data(), text.size())));
}

// Set replaces every item. The selection is applied only when it falls inside the new lines, so -1
// or a stale index leaves the list unselected. For example, with 3 lines and a selection of 3,
// nothing is selected.
void FillList(wxListBox* list, const std::vector<std::string>& lines, int selection) {
  wxArrayString items;
  for (const std::string& line : lines) items.Add(FromUtf8(line));
  list->Set(items);
  if (selection >= 0 && selection < static_cast<int>(items.size())) list->SetSelection(selection);
}

class RadioDialog : public wxDialog {
 public:
  // The controls are all built before controller_.Open, because the view handed to it fills those
  // controls through the callbacks.
  RadioDialog(wxWindow* parent, RadioController& controller)
      : wxDialog(parent, kRadioDialogId, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        controller_(controller),
        texts_(RadioController::DialogTexts()) {
    SetTitle(FromUtf8(texts_.title));
    tabs_ = new wxNotebook(this, kTabsId);
    // Favourites is page 0 and is shown first; Search is page 1, which is the page index that
    // resultsChanged tests before moving the focus.
    tabs_->AddPage(BuildFavoritesPage(), FromUtf8(texts_.favoritesTab), true);
    tabs_->AddPage(BuildSearchPage(), FromUtf8(texts_.searchTab));
    // A button with wxID_CANCEL ends the modal loop on its own, so Close needs no handler.
    auto* close = new wxButton(this, wxID_CANCEL, FromUtf8(texts_.close));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(tabs_, 1, wxEXPAND | wxALL, FromDIP(7));
    column->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(7));
    SetSizer(column);
    SetMinSize(wxSize(300, 200));
    SetSize(FromDIP(wxSize(560, 440)));
    CentreOnParent();
    // The char hook sees keys before the focused control does, which lets OnCharHook claim list
    // keys ahead of the dialog's Enter and Escape handling.
    Bind(wxEVT_CHAR_HOOK, &RadioDialog::OnCharHook, this);

    // By the time Open returns, the controller holds this dialog's callbacks; ShowRadioDialog
    // drops them after the dialog is destroyed.
    controller_.Open(View());
    // This fills the box with "(Any)" plus any countries already known; later loads refill it
    // through countriesChanged.
    FillCountries();
    ShowCountryForSource();
    favorites_->SetFocus();
    // The first SetFocus acts before the modal loop starts. CallAfter repeats it once that loop
    // runs events, so the favourites list holds the focus when the dialog appears.
    CallAfter([this] { favorites_->SetFocus(); });
  }

 private:
  wxWindow* BuildFavoritesPage() {
    auto* page = new wxPanel(tabs_);
    // Each label right before its control: GTK ties them for the screen reader.
    auto* label = new wxStaticText(page, wxID_ANY, FromUtf8(texts_.favoritesLabel));
    favorites_ = new wxListBox(page, kFavoritesListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    NameListAfterLabel(favorites_, label);
    auto* hint = new wxStaticText(page, wxID_ANY, FromUtf8(texts_.favoritesHint));
    auto* add = new wxButton(page, kAddButtonId, FromUtf8(texts_.add));
    auto* import = new wxButton(page, kImportButtonId, FromUtf8(texts_.import));
    auto* exportButton = new wxButton(page, kExportButtonId, FromUtf8(texts_.exportButton));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // The stretch spacer pushes Add, Import and Export to the right edge.
    for (wxButton* button : {add, import, exportButton}) buttons->Add(button, 0, wxLEFT, FromDIP(5));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(7));
    column->Add(favorites_, 1, wxEXPAND | wxALL, FromDIP(7));
    column->Add(hint, 0, wxLEFT | wxRIGHT, FromDIP(7));
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(7));
    page->SetSizer(column);

    // GetSelection gives wxNOT_FOUND (-1) when nothing is selected, and the controller receives
    // that value as is.
    favorites_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { controller_.SelectFavorite(favorites_->GetSelection()); });
    // A double-click plays the item, the same as Enter on the list.
    favorites_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
      FavoritesKey(RadioController::FavoritesKey::kPlay);
    });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { controller_.AddStation(); });
    import->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { controller_.ImportFavorites(); });
    exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { controller_.ExportFavorites(); });
    return page;
  }

  wxWindow* BuildSearchPage() {
    auto* page = new wxPanel(tabs_);
    auto* sourceLabel = new wxStaticText(page, wxID_ANY, FromUtf8(texts_.sourceLabel));
    wxArrayString sources;
    for (const std::string& name : RadioController::SourceNames()) sources.Add(FromUtf8(name));
    source_ = new wxChoice(page, kSourceChoiceId, wxDefaultPosition, wxDefaultSize, sources);
    // The choice's indices follow StationSource order, so the enum value converts directly to an
    // index and back in Search.
    source_->SetSelection(static_cast<int>(StationSource::kRadioBrowser));
    auto* searchLabel = new wxStaticText(page, wxID_ANY, FromUtf8(texts_.searchLabel));
    // wxTE_PROCESS_ENTER makes Enter raise wxEVT_TEXT_ENTER and start a search, instead of
    // pressing a default button.
    search_ = new wxTextCtrl(page, kSearchFieldId, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    LabelControlBy(search_, searchLabel);
    auto* searchButton = new wxButton(page, kSearchButtonId, FromUtf8(texts_.searchButton));
    countryLabel_ = new wxStaticText(page, kCountryLabelId, FromUtf8(texts_.countryLabel));
    // Editable: a country can be typed as well as chosen.
    country_ = new wxComboBox(page, kCountryBoxId, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxCB_DROPDOWN);
    auto* stationsLabel = new wxStaticText(page, kStationsLabelId, FromUtf8(texts_.stationsLabel));
    results_ = new wxListBox(page, kResultListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    NameListAfterLabel(results_, stationsLabel);
    auto* hint = new wxStaticText(page, wxID_ANY, FromUtf8(texts_.resultsHint));
    auto* addToFavorites = new wxButton(page, kAddToFavoritesId, FromUtf8(texts_.addToFavorites));

    // Two columns: labels on the left, controls in column 1, which grows with the dialog.
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(6, 6)));
    grid->AddGrowableCol(1);
    grid->Add(sourceLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(source_, 0);
    grid->Add(searchLabel, 0, wxALIGN_CENTER_VERTICAL);
    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(search_, 1, wxALIGN_CENTER_VERTICAL);
    searchRow->Add(searchButton, 0, wxLEFT, FromDIP(5));
    grid->Add(searchRow, 1, wxEXPAND);
    grid->Add(countryLabel_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(country_, 1, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, FromDIP(7));
    column->Add(stationsLabel, 0, wxLEFT | wxRIGHT, FromDIP(7));
    column->Add(results_, 1, wxEXPAND | wxALL, FromDIP(7));
    column->Add(hint, 0, wxLEFT | wxRIGHT, FromDIP(7));
    column->Add(addToFavorites, 0, wxALIGN_RIGHT | wxALL, FromDIP(7));
    page->SetSizer(column);

    // Changing the source only shows or hides the country row; no search is started.
    source_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowCountryForSource(); });
    search_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Search(); });
    searchButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Search(); });
    results_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { controller_.SelectResult(results_->GetSelection()); });
    results_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { ResultsKey(RadioController::ResultsKey::kPlay); });
    // The list's current selection is copied to the controller first, so the added station is the
    // one the user sees selected.
    addToFavorites->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      controller_.SelectResult(results_->GetSelection());
      controller_.AddSelectedResultToFavorites();
    });
    return page;
  }

  // Every callback captures this, so the view is valid only while the dialog exists.
  RadioDialogView View() {
    RadioDialogView view;
    view.favoritesChanged = [this] {
      FillList(favorites_, controller_.FavoriteLines(), controller_.FavoriteSelection());
    };
    view.resultsChanged = [this](bool focus) {
      FillList(results_, controller_.ResultLines(), controller_.ResultSelection());
      // Only where the user still is: results of a search never pull the
      // focus away from the other tab.
      if (focus && tabs_->GetSelection() == 1) results_->SetFocus();
    };
    // The refill keeps whatever text the user has typed in the country box.
    view.countriesChanged = [this] { FillCountries(); };
    view.chooseStream = [this](const std::vector<std::string>& labels) { return ChooseStream(labels); };
    view.copyToClipboard = CopyToClipboard;
    view.editStation = [this](const StationEditRequest& request) { return ShowStationDialog(this, request); };
    view.askImportPath = [this] { return AskImportPath(); };
    view.askExportPath = [this] { return AskExportPath(); };
    // wxNullCursor restores the normal cursor once the network work ends.
    view.busy = [this](bool on) { SetCursor(on ? wxCursor(wxCURSOR_ARROWWAIT) : wxNullCursor); };
    return view;
  }

  // The editable country box: its text is kept across a refill.
  void FillCountries() {
    // The shown text is read before Set clears the box, so a typed or chosen country survives a
    // country-list load.
    const wxString shown = country_->GetValue();
    wxArrayString choices;
    for (const std::string& name : controller_.CountryChoices()) choices.Add(FromUtf8(name));
    country_->Set(choices);
    // Typing in the box suggests the same names as the drop-down.
    country_->AutoComplete(choices);
    // An empty box shows entry 0, which is "(Any)". Otherwise ChangeValue puts the old text back
    // without raising a text event.
    if (shown.empty()) {
      country_->SetSelection(0);
    } else {
      country_->ChangeValue(shown);
    }
  }

  void ShowCountryForSource() {
    const bool radioBrowser = source_->GetSelection() == static_cast<int>(StationSource::kRadioBrowser);
    countryLabel_->Show(radioBrowser);
    country_->Show(radioBrowser);
    // Layout on the page closes or reopens the gap the hidden row leaves in the grid.
    country_->GetParent()->Layout();
  }

  void Search() {
    ShowCountryForSource();
    const int source = source_->GetSelection();
    // With no source selected (-1), the first source is used. The country text is sent whatever
    // the source, even while the box is hidden.
    controller_.Search(static_cast<StationSource>(source < 0 ? 0 : source), ToUtf8(search_->GetValue()),
                       ToUtf8(country_->GetValue()));
  }

  // Menu ids are the label index plus one. For example, with labels {"A","B"} the ids are 1 and 2,
  // and choosing "B" returns 2 - 1 = 1. Dismissing the menu gives wxID_NONE, which becomes -1.
  int ChooseStream(const std::vector<std::string>& labels) {
    wxMenu menu;
    for (std::size_t index = 0; index < labels.size(); ++index) {
      menu.Append(static_cast<int>(index) + 1, FromUtf8(labels[index]));
    }
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    return chosen == wxID_NONE ? -1 : chosen - 1;
  }

  std::optional<std::filesystem::path> AskImportPath() {
    // wxFD_FILE_MUST_EXIST means only an existing file can be returned. Cancelling returns
    // nothing, and the controller then skips the import.
    wxFileDialog picker(this, wxString(), wxString(), wxString(),
                        "Playlist Files|*.m3u;*.m3u8;*.pls|M3U Playlists|*.m3u;*.m3u8|PLS Playlists|*.pls|"
                        "All Files (*.*)|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (picker.ShowModal() != wxID_OK) return std::nullopt;
    return std::filesystem::path(ToUtf8(picker.GetPath()));
  }

  std::optional<std::filesystem::path> AskExportPath() {
    // wxFD_OVERWRITE_PROMPT has the picker confirm before an existing file is chosen. The
    // suggested name already ends in ".m3u".
    wxFileDialog picker(this, wxString(), wxString(), "radio_favorites.m3u", "M3U Playlist|*.m3u|All Files (*.*)|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (picker.ShowModal() != wxID_OK) return std::nullopt;
    return std::filesystem::path(ToUtf8(picker.GetPath()));
  }

  // The selection is synced before the key is handled, so the controller acts on the highlighted
  // line. A kCloseDialog result ends the dialog the same way as the Close button.
  void FavoritesKey(RadioController::FavoritesKey key) {
    controller_.SelectFavorite(favorites_->GetSelection());
    if (controller_.HandleFavoritesKey(key) == RadioController::KeyResult::kCloseDialog) EndModal(wxID_CANCEL);
  }

  void ResultsKey(RadioController::ResultsKey key) {
    controller_.SelectResult(results_->GetSelection());
    if (controller_.HandleResultsKey(key) == RadioController::KeyResult::kCloseDialog) EndModal(wxID_CANCEL);
  }

  // The lists claim their keys before the dialog's own handling (Enter would
  // otherwise press the default button, Escape close without the list).
  void OnCharHook(wxKeyEvent& event) {
    // Only unmodified Enter, Escape, Delete and F2 count, along with Ctrl plus C, Up or Down.
    // Shift+Enter, for example, falls through to the default handling.
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    const bool enter = modifiers == wxMOD_NONE && (code == WXK_RETURN || code == WXK_NUMPAD_ENTER);
    const bool escape = modifiers == wxMOD_NONE && code == WXK_ESCAPE;
    // In the char hook, letter key codes arrive as upper case, so 'C' matches Ctrl+C whether or
    // not Shift-free lowercase was typed.
    const bool copy = modifiers == wxMOD_CONTROL && code == 'C';
    // The keys are routed by which list has the focus. The same Enter plays a favourite in one
    // list and a result in the other.
    wxWindow* focus = FindFocus();
    if (focus == favorites_) {
      using Key = RadioController::FavoritesKey;
      if (enter) return FavoritesKey(Key::kPlay);
      if (escape) return FavoritesKey(Key::kClose);
      if (copy) return FavoritesKey(Key::kCopy);
      if (modifiers == wxMOD_NONE && (code == WXK_DELETE || code == WXK_NUMPAD_DELETE)) return FavoritesKey(Key::kDelete);
      if (modifiers == wxMOD_NONE && code == WXK_F2) return FavoritesKey(Key::kEdit);
      // Ctrl with Up or Down moves the favourite rather than the selection; the plain arrow keys
      // reach the list through event.Skip.
      if (modifiers == wxMOD_CONTROL && (code == WXK_UP || code == WXK_NUMPAD_UP)) return FavoritesKey(Key::kMoveUp);
      if (modifiers == wxMOD_CONTROL && (code == WXK_DOWN || code == WXK_NUMPAD_DOWN)) {
        return FavoritesKey(Key::kMoveDown);
      }
    } else if (focus == results_) {
      using Key = RadioController::ResultsKey;
      if (enter) return ResultsKey(Key::kPlay);
      if (escape) return ResultsKey(Key::kClose);
      if (copy) return ResultsKey(Key::kCopy);
    } else if (escape) {
      // Escape closes the dialog from anywhere, also while a search runs.
      EndModal(wxID_CANCEL);
      return;
    }
    // Every key not claimed above (arrows, typing, Tab) goes on to its normal handling.
    event.Skip();
  }

  // The controller outlives the dialog; ShowRadioDialog lends it for the dialog's lifetime.
  RadioController& controller_;
  // The texts are read once, at construction, so a language change shows up the next time the
  // dialog opens.
  RadioController::Texts texts_;
  wxNotebook* tabs_ = nullptr;
  wxListBox* favorites_ = nullptr;
  wxChoice* source_ = nullptr;
  wxTextCtrl* search_ = nullptr;
  wxStaticText* countryLabel_ = nullptr;
  wxComboBox* country_ = nullptr;
  wxListBox* results_ = nullptr;
};

// When no RadioModule is loaded, opening the dialog does nothing.
const DialogRegistration kRadioRegistration{dialog::kRadio, [](wxWindow* parent, ModuleSet& modules) {
  if (auto* radio = modules.Find<RadioModule>()) ShowRadioDialog(parent, radio->Controller());
}};

}  // namespace

void ShowRadioDialog(wxWindow* parent, RadioController& controller) {
  {
    // The inner scope destroys the dialog and its controls before Close runs, and Close drops the
    // callbacks that point at them; late search or lookup results are dropped as well.
    RadioDialog dialog(parent, controller);
    dialog.ShowModal();
  }
  // The view's callbacks point into the dialog: drop them with it.
  controller.Close();
}

}  // namespace harkwell
