// The Global Hotkeys page of the Options dialog.
#include "hotkeys/hotkeys_page_wx.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialog_parts/list_accessibility_wx.h"
#include "hotkeys/hotkey_assign_dialog.h"
#include "hotkeys/hotkeys_module.h"
#include "i18n/localize.h"
#include "options/options_layout.h"

namespace harkwell {
namespace {

namespace id = options_control;

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

// The program's grabs are released while the Assign dialog records keys, so
// a combination already assigned reaches its field instead of firing.
std::optional<HotkeyAssignment> AskAssignment(wxWindow* parent, GlobalHotkeys& hotkeys,
                                              const HotkeyAssignment& start, bool editing) {
  // Resume follows whether the dialog ends in OK or Cancel, so the grabs always come back after a
  // normal return.
  hotkeys.Suspend();
  std::optional<HotkeyAssignment> chosen = ShowAssignHotkeyDialog(parent, start, editing);
  hotkeys.Resume();
  return chosen;
}

}  // namespace

HotkeysPage::HotkeysPage(wxWindow* page, HotkeysModule& hotkeys) : page_(page), hotkeys_(hotkeys) {
  enabled_ = new wxCheckBox(page, id::kHotkeysEnabled, FromUtf8(Localize("&Enable global hotkeys")));
  // The checkbox starts from the module's current state, not from a fresh read of the file.
  enabled_->SetValue(hotkeys.Hotkeys().Enabled());
  auto* label = new wxStaticText(page, 1045, FromUtf8(Localize("Assigned &hotkeys:")));
  list_ = new wxListBox(page, id::kHotkeyList, wxDefaultPosition, wxSize(page->FromDIP(360), page->FromDIP(160)), 0,
                        nullptr, wxLB_SINGLE);
  // The list takes its accessible name from the label's text.
  NameListAfterLabel(list_, label);
  auto* add = new wxButton(page, id::kHotkeyAdd, FromUtf8(Localize("&Add...")));
  auto* edit = new wxButton(page, id::kHotkeyEdit, FromUtf8(Localize("&Edit...")));
  auto* remove = new wxButton(page, id::kHotkeyRemove, FromUtf8(Localize("&Remove")));
  wxStaticText* note = nullptr;
  // The note exists only when DesktopNote returns text, which happens on Wayland and XWayland
  // sessions.
  if (const std::optional<std::string> text = hotkeys.DesktopNote()) {
    // Created last: a label links to the control created after it.
    note = new wxStaticText(page, wxID_ANY, FromUtf8(*text));
    note->Wrap(page->FromDIP(420));
  }

  const int gap = page->FromDIP(6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(add, 0, wxRIGHT, gap);
  buttons->Add(edit, 0, wxRIGHT, gap);
  buttons->Add(remove);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(enabled_, 0, wxALL, gap);
  column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  column->Add(list_, 1, wxEXPAND | wxALL, gap);
  column->Add(buttons, 0, wxALL, gap);
  // The note sits at the bottom, below the buttons.
  if (note != nullptr) column->Add(note, 0, wxALL, gap);
  page->SetSizer(column);

  enabled_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnEnable(); });
  add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); });
  edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Edit(); });
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Remove(); });
  list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Edit(); });
  // Delete on the list removes the selected hotkey, as the button does.
  list_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    // Only a bare Delete removes a hotkey. With Ctrl, Shift or another modifier held, the event
    // goes on to default handling.
    if ((event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE) &&
        event.GetModifiers() == wxMOD_NONE) {
      Remove();
      return;
    }
    // Every other key goes on to the list's own handling, which keeps arrow navigation working.
    event.Skip();
  });
  // The first line is selected when there are hotkeys; otherwise -1 leaves nothing selected.
  Refill(hotkeys.Hotkeys().Entries().empty() ? -1 : 0);
}

void HotkeysPage::Shown() { hotkeys_.SayDesktopNoteOnce(); }

void HotkeysPage::Refill(int selection) {
  wxArrayString lines;
  // Every line is rebuilt from Lines() on each call. Edit and Remove use the list's selection as
  // an Entries index, so the lines must stay in Entries order.
  for (const std::string& line : hotkeys_.Hotkeys().Lines()) lines.Add(FromUtf8(line));
  list_->Set(lines);
  // -1 or an index past the end leaves no selection. For example, Remove on a list it has just
  // emptied passes -1.
  if (selection >= 0 && selection < static_cast<int>(lines.size())) list_->SetSelection(selection);
}

void HotkeysPage::Add() {
  const auto chosen = AskAssignment(page_, hotkeys_.Hotkeys(), HotkeyAssignment{}, false);
  if (!chosen) return;
  hotkeys_.Add(chosen->modifiers, chosen->virtualKey, chosen->action);
  // The new hotkey's line is taken to be the last one, and it gets the selection. Focus then
  // returns to the list from the closed dialog.
  Refill(static_cast<int>(hotkeys_.Hotkeys().Entries().size()) - 1);
  list_->SetFocus();
}

void HotkeysPage::Edit() {
  const int selected = list_->GetSelection();
  if (selected == wxNOT_FOUND) return;
  const HotkeyRecord& record = hotkeys_.Hotkeys().Entries()[static_cast<std::size_t>(selected)].record;
  const auto chosen =
      AskAssignment(page_, hotkeys_.Hotkeys(), {record.modifiers, record.virtualKey, record.action}, true);
  if (!chosen) return;
  hotkeys_.Replace(static_cast<std::size_t>(selected), chosen->modifiers, chosen->virtualKey, chosen->action);
  Refill(selected);
  list_->SetFocus();
}

void HotkeysPage::Remove() {
  const int selected = list_->GetSelection();
  if (selected == wxNOT_FOUND) return;
  hotkeys_.Remove(static_cast<std::size_t>(selected));
  const int remaining = static_cast<int>(hotkeys_.Hotkeys().Entries().size());
  Refill(std::min(selected, remaining - 1));
}

void HotkeysPage::OnEnable() {
  hotkeys_.SetEnabled(enabled_->GetValue());
  // The current selection is kept while the lines are rebuilt after the switch.
  Refill(list_->GetSelection());
}

}  // namespace harkwell
