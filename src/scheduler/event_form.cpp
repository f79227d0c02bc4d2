// The Add/Edit Scheduled Event dialog's values, checks and store.
#include "scheduler/event_form.h"

#include <algorithm>
#include <charconv>

#include "i18n/localize.h"
#include "scheduler/local_calendar.h"

namespace harkwell {
namespace {

// Matches EventFormValues::source: 1 is Radio.
constexpr int kSourceRadio = 1;
// Choice counts for the action, source, repeat and stop lists; ChoiceOrFirst keeps stored or typed
// values inside them.
constexpr int kActionCount = 3;
constexpr int kSourceCount = 2;
constexpr int kRepeatCount = 6;
constexpr int kStopActionCount = 3;
constexpr std::int64_t kOneHourSeconds = 3600;
// A year of minutes: beyond any broadcast anyone records.
constexpr int kLongestDurationMinutes = 366 * 24 * 60;

constexpr char kSupportedPatterns[] =
    "*.mp3;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.wma;*.aac;*.opus;*.aiff;*.ape;*.wv;*.mid;*.midi";

// An out-of-range choice falls back to the first entry: ChoiceOrFirst(7, 6) gives 0.
int ChoiceOrFirst(int value, int count) { return value >= 0 && value < count ? value : 0; }

// An empty string counts as blank, because all_of holds on no characters.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// If the instant cannot be converted, the values are left as they were. The year is clamped to
// 1..9999, and seconds are dropped.
void SetDateAndTime(EventFormValues& values, std::int64_t time) {
  const std::optional<LocalTime> local = ToLocalTime(time);
  if (!local) return;
  values.year = static_cast<int>(std::clamp<std::int64_t>(local->date.year, 1, 9999));
  values.month = local->date.month;
  values.day = local->date.day;
  values.hour = local->minuteOfDay / 60;
  values.minute = local->minuteOfDay % 60;
}

// Compares only the date and clock fields, the ones ScheduledTime turns into an instant.
bool SameDateAndTime(const EventFormValues& a, const EventFormValues& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}

std::vector<std::string> Localized(std::initializer_list<const char*> keys) {
  std::vector<std::string> texts;
  for (const char* key : keys) texts.push_back(Localize(key));
  return texts;
}

}  // namespace

// Only spaces are trimmed: " 90 " gives 90, while "90m", "-5", "" and anything above a year of
// minutes give 0.
int DurationMinutesFromText(const std::string& text) {
  int minutes = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first != last && *first == ' ') ++first;
  while (last != first && last[-1] == ' ') --last;
  const auto [end, error] = std::from_chars(first, last, minutes);
  if (error != std::errc() || end != last || minutes < 0 || minutes > kLongestDurationMinutes) return 0;
  return minutes;
}

EventForm EventForm::ForAdd(const std::string& currentEntry, std::int64_t nowSeconds) {
  EventForm form;
  form.favorites_ = ListRadioFavorites();
  form.initial_.filePath = currentEntry;
  // -1 marks no favourite to pick; otherwise the first favourite is preselected.
  form.initial_.favoriteIndex = form.favorites_.empty() ? -1 : 0;
  SetDateAndTime(form.initial_, nowSeconds + kOneHourSeconds);
  return form;
}

EventForm EventForm::ForEdit(const ScheduledEventRow& event, std::int64_t nowSeconds) {
  EventForm form;
  form.favorites_ = ListRadioFavorites();
  form.editedId_ = event.id;
  form.storedTime_ = event.scheduled_time;
  form.storedClockMinute_ = event.clock_minute;
  EventFormValues& values = form.initial_;
  values.name = event.name;
  values.action = ChoiceOrFirst(event.action, kActionCount);
  values.source = ChoiceOrFirst(event.source_type, kSourceCount);
  // A radio event's source path holds the station URL, so it is not put into the file field.
  if (values.source != kSourceRadio) values.filePath = event.source_path;
  const auto favorite = std::find_if(form.favorites_.begin(), form.favorites_.end(),
                                     [&](const RadioFavoriteRow& row) { return row.id == event.radio_station_id; });
  // A favourite deleted since the event was stored falls back to the first one in the list.
  values.favoriteIndex = form.favorites_.empty() ? -1
                         : favorite == form.favorites_.end()
                             ? 0
                             : static_cast<int>(favorite - form.favorites_.begin());
  // A stored time the calendar cannot show (a damaged row) leaves add mode's.
  SetDateAndTime(values, nowSeconds + kOneHourSeconds);
  SetDateAndTime(values, event.scheduled_time);
  values.repeat = ChoiceOrFirst(event.repeat_type, kRepeatCount);
  // A negative stored duration is shown as 0.
  values.durationText = std::to_string(std::max(event.duration, 0));
  values.stopAction = ChoiceOrFirst(event.stop_action, kStopActionCount);
  values.enabled = event.enabled;
  return form;
}

EventForm::Texts EventForm::DialogTexts() const {
  Texts texts;
  texts.title = Localize(Editing() ? "Edit Scheduled Event" : "Add Scheduled Event");
  texts.name = Localize("&Name:");
  texts.action = Localize("&Action:");
  texts.source = Localize("&Source:");
  texts.file = Localize("&File:");
  texts.browse = "...";
  texts.radio = Localize("Ra&dio:");
  texts.date = Localize("&Date:");
  texts.time = Localize("&Time:");
  texts.repeat = Localize("&Repeat:");
  texts.duration = Localize("D&uration:");
  texts.minutes = Localize("minutes (0 = no limit)");
  texts.stop = Localize("S&top:");
  texts.enabled = Localize("&Enabled");
  texts.year = Localize("Year:");
  texts.month = Localize("Month:");
  texts.day = Localize("Day:");
  texts.hour = Localize("Hour:");
  texts.minute = Localize("Minute:");
  texts.ok = Localize("OK");
  texts.cancel = Localize("Cancel");
  texts.actions = Localized({"Playback", "Recording", "Both"});
  texts.sources = Localized({"File", "Radio"});
  texts.repeats = Localized({"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"});
  texts.stopActions = Localized({"Both", "Playback only", "Recording only"});
  texts.pickerTitle = Localize("Select Audio File");
  // Patterns without an extension ("*" rather than "*.*") match every file here.
  texts.pickerWildcard = std::string("All Supported|") + kSupportedPatterns + "|All Files (*.*)|*";
  return texts;
}

std::optional<std::int64_t> EventForm::ScheduledTime(const EventFormValues& values, int& clockMinute) const {
  // In edit mode, an unchanged date and time return the stored instant without re-resolving it, so
  // a local-clock change does not move the event.
  if (Editing() && SameDateAndTime(values, initial_)) {
    // Left alone: the stored time stays, also where its day skips the
    // clock time chosen (the time shown is then the minute after the gap).
    clockMinute = storedClockMinute_;
    return storedTime_;
  }
  // The year is not checked here; ResolveLocalTime refuses years beyond 100,000,000 either way.
  if (values.month < 1 || values.month > 12 || values.day < 1 || values.day > 31 || values.hour < 0 ||
      values.hour > 23 || values.minute < 0 || values.minute > 59) {
    return std::nullopt;
  }
  // 07:30 gives 450.
  clockMinute = values.hour * 60 + values.minute;
  // A day the month lacks runs over into the next month, as the C library
  // normalises it; the dialog's day field keeps within the month anyway.
  const CivilDate date = CivilFromDays(DaysFromCivil({values.year, values.month, 1}) + values.day - 1);
  // When the clock skips this time, the result is the first whole minute after the jump; nothing
  // is returned if the local conversion fails.
  return ResolveLocalTime(date, clockMinute);
}

std::optional<FormProblem> EventForm::Save(const EventFormValues& values) {
  const std::string addCaption = Localize("Add Schedule");
  // The warnings use the "Add Schedule" caption in edit mode too.
  if (IsBlank(values.name)) return FormProblem{Localize("Please enter a name."), addCaption, MessageIcon::Warning, FormField::kName};

  ScheduledEventFields fields;
  fields.name = values.name;
  fields.source_type = ChoiceOrFirst(values.source, kSourceCount);
  if (fields.source_type == kSourceRadio) {
    if (values.favoriteIndex < 0 || values.favoriteIndex >= static_cast<int>(favorites_.size())) {
      return FormProblem{Localize("Please select a radio station."), addCaption, MessageIcon::Warning,
                         FormField::kRadio};
    }
    // The address as it is now: the favourite may have been edited since
    // the dialog opened.
    fields.radio_station_id = favorites_[static_cast<std::size_t>(values.favoriteIndex)].id;
    // The list is read again. If the favourite has gone meanwhile, source_path stays empty.
    for (const RadioFavoriteRow& row : ListRadioFavorites()) {
      if (row.id == fields.radio_station_id) fields.source_path = row.url;
    }
  } else {
    if (IsBlank(values.filePath)) {
      return FormProblem{Localize("Please select a file."), addCaption, MessageIcon::Warning, FormField::kFile};
    }
    fields.source_path = values.filePath;
  }
  fields.action = ChoiceOrFirst(values.action, kActionCount);
  fields.repeat_type = ChoiceOrFirst(values.repeat, kRepeatCount);
  fields.enabled = values.enabled;
  // An unreadable duration is stored as 0 (no limit) without a warning.
  fields.duration = DurationMinutesFromText(values.durationText);
  fields.stop_action = ChoiceOrFirst(values.stopAction, kStopActionCount);

  const std::optional<std::int64_t> time = ScheduledTime(values, fields.clock_minute);
  if (time) fields.scheduled_time = *time;
  // In edit mode, a time that cannot be resolved is reported as a failed update.
  if (Editing()) {
    if (time && UpdateScheduledEvent(editedId_, fields)) {
      savedId_ = editedId_;
      return std::nullopt;
    }
    return FormProblem{Localize("Failed to update scheduled event."), Localize("Edit Schedule"), MessageIcon::Error,
                       FormField::kNone};
  }
  // Without a time the event is not added, and the failure message follows. Only a positive id
  // counts as stored.
  const int id = time ? AddScheduledEvent(fields) : -1;
  if (id > 0) {
    savedId_ = id;
    return std::nullopt;
  }
  return FormProblem{Localize("Failed to add scheduled event."), addCaption, MessageIcon::Error, FormField::kNone};
}

}  // namespace harkwell
