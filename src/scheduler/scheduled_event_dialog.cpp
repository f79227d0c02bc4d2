// The Add/Edit Scheduled Event dialog: labelled fields, choices and spin
// controls for the date and the clock time (drawn date and time pickers are
// not read by screen readers), in the order the locale writes dates. Every
// decision is EventForm's; this file moves values and shows its messages.
#include "scheduler/scheduled_event_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <array>
#include <utility>

#include "dialog_parts/accessible_label_wx.h"
#include "dialog_parts/message_icon_wx.h"
#include "i18n/localize.h"
#include "scheduler/date_layout.h"
#include "scheduler/event_form.h"
#include "scheduler/local_calendar.h"

namespace harkwell {
namespace {

// The control ids run from 880 to 895. The date and time fields after the first take the ids past
// kStopId (893, 894 and 895), so no two controls share an id.
constexpr int kDialogId = 880;
constexpr int kNameId = 881;
constexpr int kActionId = 882;
constexpr int kSourceId = 883;
constexpr int kFileId = 884;
constexpr int kBrowseId = 885;
constexpr int kRadioId = 886;
constexpr int kDateFirstId = 887;  // year, month and day: 887, 893, 894
constexpr int kTimeFirstId = 888;  // hour and minute: 888, 895
constexpr int kRepeatId = 889;
constexpr int kEnabledId = 890;
constexpr int kDurationId = 891;
constexpr int kStopId = 892;
// This is the index of the file entry in the source choice. ShowSourceControls shows the file row
// for it and the station row for any other selection.
constexpr int kSourceFile = 0;
// These bounds set the range of the year spin control. The lower bound is also the year it shows
// until Load sets one.
constexpr int kLowestYear = 1970;
constexpr int kHighestYear = 2999;

// The text is converted from its data and size, so it needs no terminating null.
wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }
std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }

// The order of the texts is kept, so a choice's selection index is the same index in the vector
// EventForm supplied; Load and Values rely on that.
wxArrayString Strings(const std::vector<std::string>& texts) {
  wxArrayString strings;
  for (const std::string& text : texts) strings.Add(FromUtf8(text));
  return strings;
}

// The dialog builds its controls, fills them from form.Initial(), and on OK passes every field to
// form.Save, closing only when Save reports no problem. The pointer fields do not own their
// controls: each control is a child window of the dialog and is destroyed with it.
class ScheduledEventDialog : public wxDialog {
 public:
  ScheduledEventDialog(wxWindow* parent, EventForm& form)
      : wxDialog(parent, kDialogId, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
        form_(form) {
    const EventForm::Texts texts = form.DialogTexts();
    SetTitle(FromUtf8(texts.title));
    // This must be set before AddDateRow and AddTimeRow run, because they read texts_ rather than
    // the local copy.
    texts_ = texts;
    // The grid has two columns, label and control. Column 1 grows, so the controls stretch with
    // the dialog.
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    grid->AddGrowableCol(1);

    // Each label is created right before its control: GTK links the two and
    // the screen reader reads the label with the control.
    name_ = AddRow<wxTextCtrl>(grid, texts.name, kNameId, wxString(), wxDefaultPosition, FromDIP(wxSize(260, -1)));
    name_->SetMaxLength(kEventNameMaxCharacters);
    action_ = AddRow<wxChoice>(grid, texts.action, kActionId, wxDefaultPosition, wxDefaultSize, Strings(texts.actions));
    source_ = AddRow<wxChoice>(grid, texts.source, kSourceId, wxDefaultPosition, wxDefaultSize, Strings(texts.sources));

    // The file row is built by hand rather than with AddRow because its cell holds a text field
    // and a button. Its label and controls are kept as fields so that ShowSourceControls can hide
    // them together.
    fileLabel_ = new wxStaticText(this, wxID_ANY, FromUtf8(texts.file));
    file_ = new wxTextCtrl(this, kFileId);
    file_->SetMaxLength(kEventFileMaxCharacters);
    browse_ = new wxButton(this, kBrowseId, FromUtf8(texts.browse), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // The button's accessible name is the picker's title, so a screen reader says what the button
    // opens rather than only its short label.
    SetAccessibleName(browse_, texts.pickerTitle);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(file_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    fileRow->Add(browse_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(fileLabel_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(fileRow, 1, wxEXPAND);

    // The stations are listed in the order of form.Favorites(), so radio_'s selection is an index
    // into that list (favoriteIndex).
    wxArrayString stations;
    for (const RadioFavoriteRow& favorite : form.Favorites()) stations.Add(FromUtf8(favorite.name));
    radioLabel_ = new wxStaticText(this, wxID_ANY, FromUtf8(texts.radio));
    radio_ = new wxChoice(this, kRadioId, wxDefaultPosition, wxDefaultSize, stations);
    grid->Add(radioLabel_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(radio_, 1, wxEXPAND);

    // These calls create year_, month_, day_, hour_ and minute_, which Load and the spin binding
    // below dereference.
    AddDateRow(grid);
    AddTimeRow(grid);

    repeat_ = AddRow<wxChoice>(grid, texts.repeat, kRepeatId, wxDefaultPosition, wxDefaultSize, Strings(texts.repeats));
    auto* durationLabel = new wxStaticText(this, wxID_ANY, FromUtf8(texts.duration));
    // The digits filter lets only digit characters be typed. The text itself is passed to
    // EventForm as it stands.
    duration_ = new wxTextCtrl(this, kDurationId, wxString(), wxDefaultPosition, FromDIP(wxSize(80, -1)), 0,
                               wxTextValidator(wxFILTER_DIGITS));
    auto* durationRow = new wxBoxSizer(wxHORIZONTAL);
    durationRow->Add(duration_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    durationRow->Add(new wxStaticText(this, wxID_ANY, FromUtf8(texts.minutes)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(durationLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(durationRow, 1, wxEXPAND);
    stop_ = AddRow<wxChoice>(grid, texts.stop, kStopId, wxDefaultPosition, wxDefaultSize, Strings(texts.stopActions));
    enabled_ = new wxCheckBox(this, kEnabledId, FromUtf8(texts.enabled));
    // The check box carries its own label, so an empty cell fills the label column and keeps the
    // grid in two columns.
    grid->AddSpacer(0);
    grid->Add(enabled_);

    auto* ok = new wxButton(this, wxID_OK, FromUtf8(texts.ok));
    auto* cancel = new wxButton(this, wxID_CANCEL, FromUtf8(texts.cancel));
    // Enter in the dialog presses OK.
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, FromDIP(6));
    buttons->Add(cancel, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, FromDIP(10));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    SetSizer(column);

    // Load runs before ShowSourceControls so the visible row matches the loaded source.
    // SetSizeHints comes after both, so the minimum size is measured with only the shown controls.
    Load(form.Initial());
    ShowSourceControls();
    column->SetSizeHints(this);

    source_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowSourceControls(); });
    browse_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
    // This handler is bound on the button itself and does not call Skip, so wxDialog's own OK
    // handling never runs. The dialog closes with OK only through EndModal in Accept.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Accept(); });
    // A change of year or month narrows the day. For example, day 31 with the month changed to 4
    // gives a range of 1..30 and day 30; February 2024 gives 29.
    for (wxSpinCtrl* spin : {year_, month_}) spin->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { KeepDayInMonth(); });
    name_->SetFocus();
  }

 private:
  // A label and, made right after it, its control.
  template <class Control, class... Arguments>
  Control* AddRow(wxFlexGridSizer* grid, const std::string& label, Arguments&&... arguments) {
    auto* text = new wxStaticText(this, wxID_ANY, FromUtf8(label));
    // The arguments after the parent go unchanged to Control's constructor: id, position, size
    // and, for a choice, its strings.
    auto* control = new Control(this, std::forward<Arguments>(arguments)...);
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
    return control;
  }

  wxSpinCtrl* LabelledSpin(wxBoxSizer* row, const std::string& label, int id, int lowest, int highest,
                           const wxString& description) {
    auto* text = new wxStaticText(this, wxID_ANY, FromUtf8(label));
    // The spin control starts at `lowest`, its range is `lowest`..`highest`, and the arrow keys
    // step it.
    auto* spin = new wxSpinCtrl(this, id, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, lowest,
                                highest, lowest);
    spin->SetToolTip(description);  // read as the field's description
    // Named as well as labelled: the part of the date is what it is.
    SetAccessibleName(spin, label);
    // There are 4 DIP between a label and its spin control, and 10 DIP before the next pair.
    row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(10));
    return spin;
  }

  // One spin control per part of the date, in the locale's order; the row's
  // heading shows that order ("Date: DD/MM/YYYY").
  void AddDateRow(wxFlexGridSizer* grid) {
    const DateLayout layout = LocalDateLayout();
    const wxString heading = FromUtf8(WithoutAccessKey(texts_.date) + " " + DateFormatHint(layout));
    grid->Add(new wxStaticText(this, wxID_ANY, heading), 0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Ids follow position in the row, not the part of the date. With DD/MM/YYYY the day gets 887,
    // the month 893 and the year 894.
    const std::array<int, 3> ids{kDateFirstId, 893, 894};
    for (std::size_t index = 0; index < layout.order.size(); ++index) {
      switch (layout.order[index]) {
        case DatePart::kYear:
          // Each part receives the whole heading as its description, so the format is read with
          // whichever field has focus.
          year_ = LabelledSpin(row, texts_.year, ids[index], kLowestYear, kHighestYear, heading);
          break;
        case DatePart::kMonth:
          month_ = LabelledSpin(row, texts_.month, ids[index], 1, 12, heading);
          break;
        case DatePart::kDay:
          day_ = LabelledSpin(row, texts_.day, ids[index], 1, 31, heading);
          break;
      }
    }
    grid->Add(row);
  }

  void AddTimeRow(wxFlexGridSizer* grid) {
    const wxString heading = FromUtf8(WithoutAccessKey(texts_.time));
    grid->Add(new wxStaticText(this, wxID_ANY, heading), 0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The hour runs 0..23 and the minute 0..59, with ids 888 and 895.
    hour_ = LabelledSpin(row, texts_.hour, kTimeFirstId, 0, 23, heading);
    minute_ = LabelledSpin(row, texts_.minute, 895, 0, 59, heading);
    grid->Add(row);
  }

  // The headings label no field of their own (each spin control has its
  // label), so they carry no access key.
  static std::string WithoutAccessKey(std::string text) {
    // Only the first '&' is removed: "&Date:" becomes "Date:".
    if (const std::size_t amp = text.find('&'); amp != std::string::npos) text.erase(amp, 1);
    return text;
  }

  void KeepDayInMonth() {
    const int length = DaysInMonth(year_->GetValue(), month_->GetValue());
    // The range is taken from the values the year and month controls show now. Lowering the day is
    // done explicitly on the next line.
    day_->SetRange(1, length);
    if (day_->GetValue() > length) day_->SetValue(length);
  }

  void Load(const EventFormValues& values) {
    // ChangeValue fills the text without sending a text-change event.
    name_->ChangeValue(FromUtf8(values.name));
    action_->SetSelection(values.action);
    source_->SetSelection(values.source);
    file_->ChangeValue(FromUtf8(values.filePath));
    // A negative index leaves the station choice with no selection.
    if (values.favoriteIndex >= 0) radio_->SetSelection(values.favoriteIndex);
    // The year and month are set first, so KeepDayInMonth fixes the day's range for that month
    // before the day is set. The spin binding is made only after Load, so it is called here by
    // hand.
    year_->SetValue(values.year);
    month_->SetValue(values.month);
    KeepDayInMonth();
    day_->SetValue(values.day);
    hour_->SetValue(values.hour);
    minute_->SetValue(values.minute);
    repeat_->SetSelection(values.repeat);
    duration_->ChangeValue(FromUtf8(values.durationText));
    stop_->SetSelection(values.stopAction);
    enabled_->SetValue(values.enabled);
  }

  // Every field is read back as Load filled it. A choice with nothing selected gives wxNOT_FOUND
  // (-1), which is passed on to EventForm unchanged.
  EventFormValues Values() const {
    EventFormValues values;
    values.name = ToUtf8(name_->GetValue());
    values.action = action_->GetSelection();
    values.source = source_->GetSelection();
    values.filePath = ToUtf8(file_->GetValue());
    values.favoriteIndex = radio_->GetSelection();
    values.year = year_->GetValue();
    values.month = month_->GetValue();
    values.day = day_->GetValue();
    values.hour = hour_->GetValue();
    values.minute = minute_->GetValue();
    values.repeat = repeat_->GetSelection();
    values.durationText = ToUtf8(duration_->GetValue());
    values.stopAction = stop_->GetSelection();
    values.enabled = enabled_->GetValue();
    return values;
  }

  void ShowSourceControls() {
    const bool file = source_->GetSelection() == kSourceFile;
    // The casts give the initializer list a single element type, wxWindow*.
    for (wxWindow* control : {static_cast<wxWindow*>(fileLabel_), static_cast<wxWindow*>(file_),
                              static_cast<wxWindow*>(browse_)}) {
      control->Show(file);
    }
    radioLabel_->Show(!file);
    radio_->Show(!file);
    // The sizers are laid out again, because shown and hidden controls change the space they take.
    Layout();
  }

  void Browse() {
    // The path is split into folder and name so the picker opens where the field points.
    const wxFileName current(file_->GetValue());
    wxFileDialog picker(this, FromUtf8(texts_.pickerTitle), current.GetPath(), current.GetFullName(),
                        FromUtf8(texts_.pickerWildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancel leaves the field as it was. Focus returns to the field either way.
    if (picker.ShowModal() == wxID_OK) file_->ChangeValue(picker.GetPath());
    file_->SetFocus();
  }

  void Accept() {
    // EventForm decides whether the values are stored; it returns nothing when they were.
    const std::optional<FormProblem> problem = form_.Save(Values());
    if (!problem) {
      // EndModal with wxID_OK is what makes RunScheduledEventDialog return true.
      EndModal(wxID_OK);
      return;
    }
    // The message is modal over the dialog. Focus then goes to the field the problem names, and
    // kNone leaves it where it was.
    wxMessageBox(FromUtf8(problem->text), FromUtf8(problem->caption), wxOK | MessageIconStyle(problem->icon), this);
    switch (problem->focus) {
      case FormField::kName: name_->SetFocus(); break;
      case FormField::kRadio: radio_->SetFocus(); break;
      case FormField::kFile: file_->SetFocus(); break;
      case FormField::kNone: break;
    }
  }

  // The form must outlive the dialog. RunScheduledEventDialog keeps it alive for the whole modal
  // run.
  EventForm& form_;
  EventForm::Texts texts_;
  wxTextCtrl* name_ = nullptr;
  wxChoice* action_ = nullptr;
  wxChoice* source_ = nullptr;
  wxStaticText* fileLabel_ = nullptr;
  wxTextCtrl* file_ = nullptr;
  wxButton* browse_ = nullptr;
  wxStaticText* radioLabel_ = nullptr;
  wxChoice* radio_ = nullptr;
  wxSpinCtrl* year_ = nullptr;
  wxSpinCtrl* month_ = nullptr;
  wxSpinCtrl* day_ = nullptr;
  wxSpinCtrl* hour_ = nullptr;
  wxSpinCtrl* minute_ = nullptr;
  wxChoice* repeat_ = nullptr;
  wxTextCtrl* duration_ = nullptr;
  wxChoice* stop_ = nullptr;
  wxCheckBox* enabled_ = nullptr;
};

}  // namespace

// The dialog lives on the stack for the modal run. Cancel or Escape end it with wxID_CANCEL, so
// only a successful Accept returns true.
bool RunScheduledEventDialog(wxWindow* parent, EventForm& form) {
  ScheduledEventDialog dialog(parent, form);
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace harkwell
