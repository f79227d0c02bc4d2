// The Assign dialog: an action choice and a key field that records the
// combination pressed in it and says it through its accessible description.
#include "hotkeys/hotkey_assign_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "base/command_ids.h"
#include "base/command_table.h"
#include "hotkeys/hotkey_rules.h"
#include "hotkeys/virtual_keys.h"
#include "i18n/localize.h"

namespace harkwell {
namespace {

constexpr int kHotkeyFieldId = 601;
constexpr int kActionChoiceId = 602;

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

// Keys that only modify another; Caps Lock, Num Lock and Menu are keys of their own.
bool IsModifierKey(int keyCode) {
  return keyCode == WXK_SHIFT || keyCode == WXK_CONTROL || keyCode == WXK_ALT || keyCode == WXK_WINDOWS_LEFT ||
         keyCode == WXK_WINDOWS_RIGHT;
}

// The virtual key of the key being pressed: its keysym without Shift (Shift+1
// is the 1 key), looked up by its hardware code in the layout in use, then in
// the first layout (a Latin one beside a Cyrillic one names the letters).
std::optional<unsigned> PressedVirtualKey(const wxKeyEvent& event) {
  guint hardwareCode = static_cast<guint>(event.GetRawKeyFlags());
  gint group = 0;
  if (GdkEvent* current = gtk_get_current_event()) {
    if (current->type == GDK_KEY_PRESS) {
      hardwareCode = current->key.hardware_keycode;
      group = current->key.group;
    }
    gdk_event_free(current);
  }
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  if (keymap != nullptr && hardwareCode != 0) {
    for (const gint tried : {group, 0}) {
      GdkKeymapKey key{hardwareCode, tried, 0};
      if (const guint keyval = gdk_keymap_lookup_key(keymap, &key); keyval != 0) {
        if (auto code = VirtualKeyForKeysym(keyval)) return code;
      }
    }
  }
  return VirtualKeyForKeysym(static_cast<unsigned>(event.GetRawKeyCode()));
}

class AssignHotkeyDialog : public wxDialog {
 public:
  AssignHotkeyDialog(wxWindow* parent, const HotkeyAssignment& start, bool editing)
      : wxDialog(parent, dialog::kAssignHotkey, editing ? "Edit Global Hotkey" : "Add Global Hotkey"),
        assignment_(start) {
    auto* actionLabel = new wxStaticText(this, wxID_ANY, FromUtf8(Localize("&Action:")));
    wxArrayString names;
    for (const HotkeyAction& action : HotkeyActions()) names.Add(FromUtf8(std::string(action.name)));
    action_ = new wxChoice(this, kActionChoiceId, wxDefaultPosition, wxDefaultSize, names);
    action_->SetSelection(std::clamp(start.action, 0, static_cast<int>(names.size()) - 1));
    auto* keyLabel = new wxStaticText(this, wxID_ANY, FromUtf8(Localize("&Hotkey:")));
    key_ = new wxTextCtrl(this, kHotkeyFieldId, wxString(), wxDefaultPosition, wxSize(FromDIP(220), -1),
                          wxTE_READONLY);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, FromUtf8(Localize("OK")));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, FromUtf8(Localize("Cancel"))));
    buttons->Realize();

    auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
    grid->Add(actionLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(action_, 1, wxEXPAND);
    grid->Add(keyLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(key_, 1, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, FromDIP(10));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    SetSizerAndFit(column);
    CentreOnParent();

    key_->Bind(wxEVT_KEY_DOWN, &AssignHotkeyDialog::OnKeyDown, this);
    // Typed characters must not reach the read-only field's text either.
    key_->Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
    Bind(wxEVT_BUTTON, &AssignHotkeyDialog::OnOk, this, wxID_OK);
    if (start.virtualKey != 0) ShowCombination();
  }

  HotkeyAssignment Assignment() const { return assignment_; }

 private:
  void OnKeyDown(wxKeyEvent& event) {
    const int keyCode = event.GetKeyCode();
    if (IsModifierKey(keyCode)) return;
    unsigned modifiers = 0;
    if (event.ControlDown()) modifiers |= hotkey_modifier::kCtrl;
    if (event.AltDown()) modifiers |= hotkey_modifier::kAlt;
    if (event.ShiftDown()) modifiers |= hotkey_modifier::kShift;
    if (event.MetaDown()) modifiers |= hotkey_modifier::kSuper;
    const bool commandModifier = (modifiers & ~hotkey_modifier::kShift) != 0;
    // Without Ctrl, Alt or Super, Tab still moves on and Enter and Escape
    // still answer the dialog; Backspace and Delete empty the field.
    if (!commandModifier) {
      if (keyCode == WXK_TAB || keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER || keyCode == WXK_ESCAPE) {
        event.Skip();
        return;
      }
      if ((keyCode == WXK_BACK || keyCode == WXK_DELETE) && modifiers == 0) {
        assignment_.modifiers = 0;
        assignment_.virtualKey = 0;
        ShowCombination();
        return;
      }
    }
    const std::optional<unsigned> virtualKey = PressedVirtualKey(event);
    if (!virtualKey) return;
    assignment_.modifiers = modifiers;
    assignment_.virtualKey = *virtualKey;
    ShowCombination();
  }

  // The field shows the combination; its accessible description changes
  // with it, which is what the screen reader speaks for a focused field.
  void ShowCombination() {
    const std::string text =
        assignment_.virtualKey == 0 ? std::string() : HotkeyText(assignment_.modifiers, assignment_.virtualKey);
    key_->ChangeValue(FromUtf8(text));
    if (AtkObject* accessible = gtk_widget_get_accessible(static_cast<GtkWidget*>(key_->GetHandle()))) {
      atk_object_set_description(accessible, text.c_str());
    }
  }

  void OnOk(wxCommandEvent&) {
    assignment_.action = action_->GetSelection();
    const AssignmentCheck check = CheckAssignment(assignment_.modifiers, assignment_.virtualKey);
    const wxString message = FromUtf8(AssignmentMessage(check));
    switch (check) {
      case AssignmentCheck::kAccepted: break;
      case AssignmentCheck::kNoKey:
      case AssignmentCheck::kNoModifier:
      case AssignmentCheck::kConsoleSwitch:
        wxMessageBox(message, "Error", wxOK | wxICON_WARNING, this);
        key_->SetFocus();
        return;
      case AssignmentCheck::kScreenReaderKey:
        if (wxMessageBox(message, "Harkwell", wxYES_NO | wxICON_WARNING, this) != wxYES) {
          key_->SetFocus();
          return;
        }
        break;
    }
    EndModal(wxID_OK);
  }

  HotkeyAssignment assignment_;
  wxChoice* action_ = nullptr;
  wxTextCtrl* key_ = nullptr;
};

}  // namespace

std::optional<HotkeyAssignment> ShowAssignHotkeyDialog(wxWindow* parent, const HotkeyAssignment& start, bool editing) {
  AssignHotkeyDialog dialog(parent, start, editing);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.Assignment();
}

}  // namespace harkwell
