// Everything the Add/Edit Scheduled Event dialog does, without a window: the
// starting values, the checks of OK, the conversion of the typed date and
// clock time into the event's time, and the store. The dialog only moves
// values between its controls and EventFormValues.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_port.h"
#include "db/library_database.h"

namespace harkwell {

inline constexpr std::size_t kEventNameMaxCharacters = 255;
// The longest path the system takes: a shorter limit would cut a real path.
inline constexpr std::size_t kEventFileMaxCharacters = 4096;

// The dialog's values, as its controls hold them.
struct EventFormValues {
  std::string name;
  int action = 0;  // 0 Playback, 1 Recording, 2 Both
  int source = 0;  // 0 File, 1 Radio
  std::string filePath;
  int favoriteIndex = 0;  // into EventForm::Favorites(); -1 for none
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int repeat = 0;  // 0 Once ... 5 Monthly
  std::string durationText = "0";
  int stopAction = 0;  // 0 Both, 1 Playback only, 2 Recording only
  bool enabled = true;
};

// Which control OK puts the focus on when it refuses.
enum class FormField { kName, kRadio, kFile, kNone };

struct FormProblem {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Warning;
  FormField focus = FormField::kNone;
};

class EventForm {
 public:
  // The dialog's texts in the UI language, read when it opens.
  struct Texts {
    std::string title;  // "Add Scheduled Event" or "Edit Scheduled Event"
    std::string name, action, source, file, browse, radio, date, time, repeat, duration, minutes, stop, enabled;
    std::string year, month, day, hour, minute;  // the date and time fields' own labels
    std::string ok, cancel;
    std::vector<std::string> actions, sources, repeats, stopActions;
    std::string pickerTitle;     // "Select Audio File"
    std::string pickerWildcard;  // "All Supported|*.mp3;...|All Files (*.*)|*"
  };

  // Add mode: the name empty, the time an hour from `nowSeconds` (seconds
  // dropped), the file field holding `currentEntry`.
  static EventForm ForAdd(const std::string& currentEntry, std::int64_t nowSeconds);
  // Edit mode: every value from `event`.
  static EventForm ForEdit(const ScheduledEventRow& event, std::int64_t nowSeconds);

  bool Editing() const { return editedId_ > 0; }
  Texts DialogTexts() const;
  const EventFormValues& Initial() const { return initial_; }
  // The radio favourites offered, in their list order.
  const std::vector<RadioFavoriteRow>& Favorites() const { return favorites_; }

  // OK: checks the values and stores the event. Nothing when it was stored
  // (the dialog closes); otherwise the message to show, and the dialog stays.
  std::optional<FormProblem> Save(const EventFormValues& values);
  // The stored event's id, after a successful Save.
  int SavedId() const { return savedId_; }

 private:
  EventForm() = default;
  std::optional<std::int64_t> ScheduledTime(const EventFormValues& values, int& clockMinute) const;

  EventFormValues initial_;
  std::vector<RadioFavoriteRow> favorites_;
  int editedId_ = 0;
  // Edit mode: the stored time, kept when the date and time are left alone.
  std::int64_t storedTime_ = 0;
  int storedClockMinute_ = -1;
  int savedId_ = 0;
};

// The duration field's minutes: a negative, unreadable or absurd value gives 0.
int DurationMinutesFromText(const std::string& text);

}  // namespace harkwell
