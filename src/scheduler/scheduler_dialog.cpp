// The Scheduler dialog: a labelled list of the events and the Add, Edit and
// Close buttons; the list claims Enter (enable or disable), Delete and
// Escape. Every decision is the controller's; this file moves lines and keys.
// Both dialogs register their numbers here.
#include "scheduler/scheduler_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/command_ids.h"
#include "base/module_set.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "dialog_parts/list_accessibility_wx.h"
#include "scheduler/scheduled_event_dialog.h"
#include "scheduler/scheduler_module.h"

namespace harkwell {
namespace {

// Control numbers for the list and the Add and Edit buttons. Close takes wxID_CANCEL instead, so
// pressing it ends the modal loop with wxID_CANCEL without a handler of its own.
constexpr int kEventListId = 871;
constexpr int kAddButtonId = 872;
constexpr int kEditButtonId = 873;

// Passes an explicit length, so the view does not need a terminating nul.
wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

class SchedulerDialog : public wxDialog {
 public:
  // The controller belongs to the module and outlives each opening of the dialog, so Open below
  // resets its list and selection every time.
  SchedulerDialog(wxWindow* parent, SchedulerModule& scheduler)
      : wxDialog(parent, dialog::kScheduler, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        scheduler_(scheduler),
        controller_(scheduler.ListController()) {
    const SchedulerListController::Texts texts = SchedulerListController::DialogTexts();
    SetTitle(FromUtf8(texts.title));

    // The label is created right before the list so GTK links the two.
    auto* label = new wxStaticText(this, wxID_ANY, FromUtf8(texts.label));
    // wxLB_SINGLE allows one selected line, matching the controller's single selection index.
    list_ = new wxListBox(this, kEventListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    NameListAfterLabel(list_, label);
    auto* add = new wxButton(this, kAddButtonId, FromUtf8(texts.add));
    auto* edit = new wxButton(this, kEditButtonId, FromUtf8(texts.edit));
    auto* close = new wxButton(this, wxID_CANCEL, FromUtf8(texts.close));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(add, 0, wxRIGHT, FromDIP(5));
    buttons->Add(edit, 0);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(7));
    // Proportion 1 with wxEXPAND makes the list take all the extra room when the dialog is
    // resized. The label and buttons keep their height.
    column->Add(list_, 1, wxEXPAND | wxALL, FromDIP(7));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(7));
    SetSizer(column);
    SetMinSize(wxSize(300, 200));
    SetSize(FromDIP(wxSize(560, 340)));

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); });
    edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Edit(); });
    // Every selection change is copied into the controller, because the controller's actions work
    // on its own index, not the control's.
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { controller_.Select(list_->GetSelection()); });
    // A double click behaves like Enter. The list is rebuilt only when the toggle really changed
    // something.
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
      controller_.Select(list_->GetSelection());
      if (controller_.ToggleSelected()) FillList();
    });
    // The dialog-wide char hook sees keys before the focused list and before the dialog's default
    // handling. That is how Enter and Escape can be claimed for the list.
    Bind(wxEVT_CHAR_HOOK, &SchedulerDialog::OnCharHook, this);

    // Open reads the events and selects the first line before the first fill, so FillList can show
    // that selection.
    controller_.Open();
    FillList();
    list_->SetFocus();
    // A second focus request is queued with CallAfter, so the list still has focus once ShowModal
    // is running.
    CallAfter([this] { list_->SetFocus(); });
  }

 private:
  // wxListBox::Set replaces every line and drops the selection, so the controller's selection is
  // put back after it. A value of -1 leaves nothing selected.
  void FillList() {
    wxArrayString lines;
    for (const std::string& line : controller_.LineTexts()) lines.Add(FromUtf8(line));
    list_->Set(lines);
    if (controller_.Selection() >= 0) list_->SetSelection(controller_.Selection());
  }

  // The form is prefilled by the module. Only an OK result reports the saved id and rebuilds the
  // list. Either way, focus returns to the list.
  void Add() {
    EventForm form = scheduler_.NewEventForm();
    if (RunScheduledEventDialog(this, form)) {
      controller_.EventAdded(form.SavedId());
      FillList();
    }
    list_->SetFocus();
  }

  void Edit() {
    controller_.Select(list_->GetSelection());
    // Without a selection, CanEdit speaks a message and returns false. After it passes,
    // SelectedEvent holds a value, so dereferencing it is sound.
    if (!controller_.CanEdit()) return;
    EventForm form = scheduler_.EditEventForm(*controller_.SelectedEvent());
    if (RunScheduledEventDialog(this, form)) {
      controller_.EventUpdated(form.SavedId());
      FillList();
    }
    list_->SetFocus();
  }

  void OnCharHook(wxKeyEvent& event) {
    // Keys typed in other controls, or typed with any modifier, are skipped so they work as usual.
    if (FindFocus() != list_ || event.GetModifiers() != wxMOD_NONE) {
      event.Skip();
      return;
    }
    SchedulerListController::ListKey key;
    switch (event.GetKeyCode()) {
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER: key = SchedulerListController::ListKey::Enter; break;
      case WXK_DELETE:
      case WXK_NUMPAD_DELETE: key = SchedulerListController::ListKey::Delete; break;
      case WXK_ESCAPE: key = SchedulerListController::ListKey::Escape; break;
      default:
        event.Skip();
        return;
    }
    // The control's current selection is synced first, so the key acts on the line shown.
    controller_.Select(list_->GetSelection());
    if (controller_.HandleListKey(key) == SchedulerListController::KeyResult::CloseDialog) {
      EndModal(wxID_CANCEL);
      return;
    }
    // Enter and Delete always return Handled, so the list is rebuilt even when nothing changed.
    FillList();
  }

  SchedulerModule& scheduler_;
  SchedulerListController& controller_;
  wxListBox* list_ = nullptr;
};

// Opening by number shows the dialog only when a SchedulerModule is in the set. Otherwise it does
// nothing.
const DialogRegistration kSchedulerRegistration{dialog::kScheduler, [](wxWindow* parent, ModuleSet& modules) {
  if (auto* scheduler = modules.Find<SchedulerModule>()) ShowSchedulerDialog(parent, *scheduler);
}};

// By its number alone the Add/Edit dialog can only add.
const DialogRegistration kEventRegistration{dialog::kScheduledEvent, [](wxWindow* parent, ModuleSet& modules) {
  if (auto* scheduler = modules.Find<SchedulerModule>()) {
    EventForm form = scheduler->NewEventForm();
    if (RunScheduledEventDialog(parent, form)) scheduler->ListController().EventAdded(form.SavedId());
  }
}};

}  // namespace

// The dialog lives on the stack: ShowModal blocks until it closes, and the dialog is destroyed
// when this function returns.
void ShowSchedulerDialog(wxWindow* parent, SchedulerModule& scheduler) {
  SchedulerDialog dialog(parent, scheduler);
  dialog.ShowModal();
}

}  // namespace harkwell
