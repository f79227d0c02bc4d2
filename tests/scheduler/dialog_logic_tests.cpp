// The Scheduler dialog's list and the Add/Edit dialog's form on a real
// database file: lines, Enter, Delete, selection, the checks of OK, the
// conversion of the typed date and time, and the small parsers around them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/db_test_support.h"
#include "scheduler/check_timing.h"
#include "scheduler/date_layout.h"
#include "scheduler/event_form.h"
#include "scheduler/scheduler_list_controller.h"
#include "scheduler_test_support.h"

namespace harkwell::testing {
namespace {

// Builds a minimal event whose file path comes from its name, so "Later" becomes
// "/music/Later.mp3". Every other field keeps its ScheduledEventFields default, which the list
// lines below show as "[On]", "Play" and "(Once)".
ScheduledEventFields Event(const std::string& name, std::int64_t time) {
  ScheduledEventFields event;
  event.name = name;
  event.source_path = "/music/" + name + ".mp3";
  event.scheduled_time = time;
  return event;
}

// Europe/Paris is set for the whole test and restored afterwards. The local dates in list lines
// and form fields are therefore read in a zone that has a clock change on 30 March 2025.
class SchedulerDialogs : public OpenDatabaseTest {
 protected:
  SchedulerDialogs() : zone_("Europe/Paris") {}

  // The interrupt flag is dropped and only the text is kept. The lambda captures this, so the
  // fixture must outlive any controller or form given the callback.
  std::function<void(std::string_view, bool)> Speech() {
    return [this](std::string_view text, bool) { spoken_.emplace_back(text); };
  }
  // Hands back the announcements collected so far and empties the store, so each check sees only
  // what was spoken since the previous call.
  std::vector<std::string> Spoken() { return std::exchange(spoken_, {}); }

  TimeZone zone_;
  std::vector<std::string> spoken_;
};

// The events are added in reverse time order. The list still shows "Early" first, so lines are
// ordered by time and not by insertion.
TEST_F(SchedulerDialogs, EnterTogglesTheSelectedEventAndKeepsItsTime) {
  const std::int64_t time = At("2025-03-14 07:00 +0100");
  ASSERT_GT(AddScheduledEvent(Event("Later", time + 60)), 0);
  ASSERT_GT(AddScheduledEvent(Event("Early", time)), 0);
  SchedulerListController list(Speech());
  list.Open();
  EXPECT_EQ(list.LineTexts(), (std::vector<std::string>{"[On] Early - Play @ 2025-03-14 07:00 (Once)",
                                                        "[On] Later - Play @ 2025-03-14 07:01 (Once)"}));
  // Open selects the first line when the list has any.
  EXPECT_EQ(list.Selection(), 0);

  list.Select(1);
  // Enter toggles the selected event. The line turns "[Off]" and "Disabled" is spoken, while
  // scheduled_time stays at time + 60.
  EXPECT_EQ(list.HandleListKey(SchedulerListController::ListKey::Enter), SchedulerListController::KeyResult::Handled);
  EXPECT_EQ(list.Selection(), 1);
  EXPECT_EQ(list.LineTexts()[1], "[Off] Later - Play @ 2025-03-14 07:01 (Once)");
  EXPECT_EQ(list.Events()[1].scheduled_time, time + 60);
  // A second toggle returns true and re-enables the event, which gives the announcement pair
  // checked below.
  EXPECT_TRUE(list.ToggleSelected());
  EXPECT_EQ(list.LineTexts()[1], "[On] Later - Play @ 2025-03-14 07:01 (Once)");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"Disabled", "Enabled"}));
  // Escape is the one key here that asks for the dialog to close rather than being consumed.
  EXPECT_EQ(list.HandleListKey(SchedulerListController::ListKey::Escape),
            SchedulerListController::KeyResult::CloseDialog);
}

TEST_F(SchedulerDialogs, DeleteRemovesWithoutQuestionAndKeepsTheSelectionInTheList) {
  const std::int64_t time = At("2025-03-14 07:00 +0100");
  // Adds E0, E1 and E2 at 07:00, 07:01 and 07:02.
  for (int index = 0; index < 3; ++index) ASSERT_GT(AddScheduledEvent(Event("E" + std::to_string(index), time + index * 60)), 0);
  SchedulerListController list(Speech());
  list.Open();
  list.Select(1);
  // Deleting E1 at index 1 leaves the selection at index 1, which now holds E2.
  EXPECT_TRUE(list.DeleteSelected());
  EXPECT_EQ(list.Selection(), 1);
  EXPECT_EQ(list.SelectedEvent()->name, "E2");
  // The Delete key takes the same path as DeleteSelected, with no question asked: only "Schedule
  // removed" is spoken.
  EXPECT_EQ(list.HandleListKey(SchedulerListController::ListKey::Delete), SchedulerListController::KeyResult::Handled);
  EXPECT_EQ(list.Selection(), 0);  // the last line went: the new last is selected
  EXPECT_EQ(list.SelectedEvent()->name, "E0");
  EXPECT_TRUE(list.DeleteSelected());
  // With the list empty, the selection is -1.
  EXPECT_EQ(list.Selection(), -1);
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"Schedule removed", "Schedule removed", "Schedule removed"}));

  // Nothing selected: Enter and Delete are claimed and do nothing; Edit says so.
  EXPECT_EQ(list.HandleListKey(SchedulerListController::ListKey::Enter), SchedulerListController::KeyResult::Handled);
  // CanEdit speaks its refusal. The single entry in Spoken shows that the Enter above spoke
  // nothing.
  EXPECT_FALSE(list.CanEdit());
  EXPECT_EQ(Spoken(), std::vector<std::string>{"No schedule selected"});
}

TEST_F(SchedulerDialogs, AfterAnEditTheSelectionFollowsTheEventToItsNewPlace) {
  const std::int64_t time = At("2025-03-14 07:00 +0100");
  const int first = AddScheduledEvent(Event("First", time));
  ASSERT_GT(AddScheduledEvent(Event("Second", time + 60)), 0);
  SchedulerListController list(Speech());
  list.Open();
  ASSERT_TRUE(list.CanEdit());
  // The row is changed directly in the database, moving First an hour later so that it now sorts
  // after Second.
  ASSERT_TRUE(UpdateScheduledEvent(first, Event("First", time + 3600)));
  // EventUpdated reloads the list and reselects by id, so the selection follows First from index 0
  // to index 1.
  list.EventUpdated(first);
  EXPECT_EQ(list.Selection(), 1);
  EXPECT_EQ(list.SelectedEvent()->id, first);
  // At 06:59 the new event sorts first, and EventAdded selects it at index 0.
  const int added = AddScheduledEvent(Event("Added", time - 60));
  list.EventAdded(added);
  EXPECT_EQ(list.Selection(), 0);
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"Schedule updated", "Schedule added"}));
}

TEST_F(SchedulerDialogs, WithoutADatabaseTheListIsEmptyAndAddingFails) {
  // The database is closed before Open: the list loads nothing and toggling reports failure.
  CloseDatabase();
  SchedulerListController list(Speech());
  list.Open();
  EXPECT_TRUE(list.Events().empty());
  EXPECT_FALSE(list.ToggleSelected());
  EventForm form = EventForm::ForAdd("/music/a.mp3", At("2025-03-14 07:00 +0100"));
  EventFormValues values = form.Initial();
  values.name = "News";
  // A failed write is reported with the Error icon, unlike the Warning icon used for missing
  // fields. Nothing is spoken.
  const std::optional<FormProblem> problem = form.Save(values);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->text, "Failed to add scheduled event.");
  EXPECT_EQ(problem->caption, "Add Schedule");
  EXPECT_EQ(problem->icon, MessageIcon::Error);
  EXPECT_TRUE(Spoken().empty());
}

TEST_F(SchedulerDialogs, AddModeStartsAnHourAheadWithWhatPlaysAsTheFile) {
  // One favourite exists, so favoriteIndex 0 refers to a real station.
  ASSERT_GT(AddRadioFavorite("Jazz", "http://127.0.0.1:8000/jazz"), 0);
  const EventForm form = EventForm::ForAdd("/music/now.mp3", At("2025-03-30 01:30:45 +0100"));
  const EventFormValues& values = form.Initial();
  EXPECT_FALSE(form.Editing());
  EXPECT_EQ(form.DialogTexts().title, "Add Scheduled Event");
  // The file path shown is the one passed to ForAdd, which here is what is playing.
  EXPECT_EQ(values.filePath, "/music/now.mp3");
  EXPECT_EQ(values.favoriteIndex, 0);
  // 01:30:45 plus an hour is 03:30:45 on the morning the clocks go forward.
  EXPECT_EQ((std::vector<int>{values.year, values.month, values.day, values.hour, values.minute}),
            (std::vector<int>{2025, 3, 30, 3, 30}));
  // The form has no seconds field, so the :45 is dropped. Duration starts at "0" and the event
  // starts enabled.
  EXPECT_EQ(values.durationText, "0");
  EXPECT_TRUE(values.enabled);
  // With no favourites and a time of 0, the index is still 0 rather than -1.
  EXPECT_EQ(EventForm::ForAdd("", 0).Initial().favoriteIndex, 0);
}

TEST_F(SchedulerDialogs, OkRefusesMissingValuesAndNamesTheFieldToFix) {
  EventForm form = EventForm::ForAdd("", At("2025-03-14 07:00 +0100"));
  // Each case gives a name, a source (0 file, 1 radio), a file path, the expected message and the
  // field to focus. Whitespace-only names and paths count as empty.
  const struct {
    const char* name;
    int source;
    const char* file;
    const char* text;
    FormField focus;
  } cases[] = {
      {"", 0, "/music/a.mp3", "Please enter a name.", FormField::kName},
      {"  \t", 0, "/music/a.mp3", "Please enter a name.", FormField::kName},
      {"News", 0, "", "Please select a file.", FormField::kFile},
      {"News", 0, "   ", "Please select a file.", FormField::kFile},
      {"News", 1, "/music/a.mp3", "Please select a radio station.", FormField::kRadio},  // no favourites
  };
  // Each case starts again from the initial values, so one case's edits never reach the next.
  for (const auto& c : cases) {
    EventFormValues values = form.Initial();
    values.name = c.name;
    values.source = c.source;
    values.filePath = c.file;
    const std::optional<FormProblem> problem = form.Save(values);
    ASSERT_TRUE(problem) << c.text;
    EXPECT_EQ(problem->text, c.text);
    EXPECT_EQ(problem->caption, "Add Schedule");
    EXPECT_EQ(problem->icon, MessageIcon::Warning);
    EXPECT_EQ(problem->focus, c.focus);
  }
  // No refused Save writes a row.
  EXPECT_TRUE(ListScheduledEvents().empty());
}

TEST_F(SchedulerDialogs, AddStoresTheTypedLocalTimeAndTheStationAsItIsNow) {
  // The form is built while Jazz has its old address. Favourites are captured then (two entries),
  // but the row below gets the new address, so Save reads the station at save time.
  const int jazz = AddRadioFavorite("Jazz", "http://127.0.0.1:8000/old");
  ASSERT_GT(AddRadioFavorite("Talk", "http://127.0.0.1:8000/talk"), 0);
  EventForm form = EventForm::ForAdd("", At("2025-03-14 07:00 +0100"));
  ASSERT_EQ(form.Favorites().size(), 2u);
  ASSERT_TRUE(UpdateRadioFavorite(jazz, "Jazz", "http://127.0.0.1:8000/new"));

  EventFormValues values = form.Initial();
  values.name = "Night jazz";
  values.action = 1;
  values.source = 1;
  values.favoriteIndex = 0;
  // 02:30 on 30 March does not exist in Paris. The stored time becomes 03:00 +0200, but
  // clock_minute keeps the typed 2 * 60 + 30 = 150.
  values.year = 2025, values.month = 3, values.day = 30, values.hour = 2, values.minute = 30;  // skipped
  values.repeat = 1;
  values.durationText = "90";
  values.stopAction = 2;
  ASSERT_FALSE(form.Save(values));
  const ScheduledEventRow row = ListScheduledEvents().at(0);
  EXPECT_EQ(row.id, form.SavedId());
  EXPECT_EQ(row.source_type, 1);
  EXPECT_EQ(row.source_path, "http://127.0.0.1:8000/new");
  EXPECT_EQ(row.radio_station_id, jazz);
  EXPECT_EQ(Local(row.scheduled_time), "2025-03-30 03:00 +0200");
  EXPECT_EQ(row.clock_minute, 2 * 60 + 30);
  // A new event has never run, so last_run is 0.
  EXPECT_EQ(row.last_run, 0);
  // Action 1 shows as "Record", repeat 1 as "(Daily)", and the duration appears as "[90 min]".
  EXPECT_EQ(row.list_text, "[On] Night jazz - Record @ 2025-03-30 03:00 (Daily) [90 min]");
}

TEST_F(SchedulerDialogs, EditShowsTheEventAndKeepsItsTimeWhenTheTimeIsLeftAlone) {
  const int talk = AddRadioFavorite("Talk", "http://127.0.0.1:8000/talk");
  const int jazz = AddRadioFavorite("Jazz", "http://127.0.0.1:8000/jazz");
  // The row is stored as an Add on the skipped hour would store it: 03:00 +0200 with clock_minute
  // 150 (02:30).
  ScheduledEventFields fields = Event("Jazz", At("2025-03-30 03:00 +0200"));
  fields.action = 2, fields.source_type = 1, fields.source_path = "http://127.0.0.1:8000/jazz";
  fields.radio_station_id = jazz, fields.repeat_type = 1, fields.clock_minute = 150;
  fields.duration = 15, fields.stop_action = 1, fields.enabled = false;
  const int id = AddScheduledEvent(fields);
  // last_run is set so the test can check that Save keeps it.
  ASSERT_TRUE(SetScheduledEventLastRun(id, 1234));

  // For an edit, the fields show the stored time, not the "now" passed as the second argument.
  EventForm form = EventForm::ForEdit(ListScheduledEvents().at(0), At("2025-03-14 07:00 +0100"));
  EXPECT_TRUE(form.Editing());
  EXPECT_EQ(form.DialogTexts().title, "Edit Scheduled Event");
  EventFormValues values = form.Initial();
  EXPECT_EQ(values.name, "Jazz");
  EXPECT_EQ(values.action, 2);
  EXPECT_EQ(values.source, 1);
  // favoriteIndex is a position in Favorites(), mapped back to the station id jazz.
  EXPECT_EQ(form.Favorites().at(static_cast<std::size_t>(values.favoriteIndex)).id, jazz);
  EXPECT_EQ((std::vector<int>{values.year, values.month, values.day, values.hour, values.minute}),
            (std::vector<int>{2025, 3, 30, 3, 0}));
  EXPECT_EQ(values.repeat, 1);
  EXPECT_EQ(values.durationText, "15");
  EXPECT_EQ(values.stopAction, 1);
  EXPECT_FALSE(values.enabled);

  values.name = "Jazz at night";
  // With the time untouched, Save keeps scheduled_time and clock_minute 150 rather than
  // recomputing from the shown 03:00, which would give 180.
  ASSERT_FALSE(form.Save(values));
  ScheduledEventRow row = ListScheduledEvents().at(0);
  EXPECT_EQ(row.name, "Jazz at night");
  EXPECT_EQ(row.scheduled_time, At("2025-03-30 03:00 +0200"));
  EXPECT_EQ(row.clock_minute, 150);  // still 02:30 on the days that have it
  EXPECT_EQ(row.last_run, 1234);

  // Once the hour changes, both values are recomputed: 04:00 +0200 and 4 * 60 = 240.
  values.hour = 4;
  // The order of Favorites() is not assumed; the index of talk is looked up.
  values.favoriteIndex = form.Favorites().at(0).id == talk ? 0 : 1;
  ASSERT_FALSE(form.Save(values));
  row = ListScheduledEvents().at(0);
  EXPECT_EQ(Local(row.scheduled_time), "2025-03-30 04:00 +0200");
  EXPECT_EQ(row.clock_minute, 240);
  EXPECT_EQ(row.radio_station_id, talk);

  // A favourite that is gone leaves the first one selected.
  ASSERT_TRUE(DeleteRadioFavorite(talk));
  // The row's station id is no longer among the favourites, so the index falls back to 0.
  EXPECT_EQ(EventForm::ForEdit(row, 0).Initial().favoriteIndex, 0);
}

// Surrounding spaces are trimmed. Negative values, letters, trailing junk, empty text, overflow
// and anything above 527040 all give 0.
TEST(SchedulerParsers, DurationField) {
  const std::pair<const char*, int> cases[] = {
      {"0", 0}, {"30", 30}, {" 45 ", 45}, {"-5", 0}, {"abc", 0}, {"", 0}, {"12a", 0}, {"99999999999", 0},
      {"527040", 527040}, {"527041", 0},
  };
  for (const auto& [text, minutes] : cases) EXPECT_EQ(DurationMinutesFromText(text), minutes) << text;
}

// Unset or empty text means no override. 250 and 60000 are accepted, while 0, negatives, 60001,
// exponent notation and a leading space are refused.
TEST(SchedulerParsers, CheckPeriodOverride) {
  const std::pair<std::optional<std::string_view>, std::optional<int>> cases[] = {
      {std::nullopt, std::nullopt}, {"", std::nullopt}, {"250", 250}, {"60000", 60000}, {"60001", std::nullopt},
      {"0", std::nullopt}, {"-1", std::nullopt}, {"1e3", std::nullopt}, {" 250", std::nullopt},
  };
  for (const auto& [text, period] : cases) EXPECT_EQ(CheckPeriodFromText(text), period) << text.value_or("(unset)");
}

// The order of day, month and year is read from a strftime-style format. %D and %F are expanded,
// '-' and 'E' modifiers are skipped, and %y and %B count as year and month. The hint keeps a '-'
// or '.' separator but shows '/' for the space in "%e %B %Y". %x and an empty format fall back to
// YYYY-MM-DD.
TEST(SchedulerParsers, DateFieldsFollowTheLocaleDateFormat) {
  using P = DatePart;
  const struct {
    const char* format;
    std::array<DatePart, 3> order;
    const char* hint;
  } cases[] = {
      {"%d/%m/%Y", {P::kDay, P::kMonth, P::kYear}, "DD/MM/YYYY"},
      {"%m/%d/%y", {P::kMonth, P::kDay, P::kYear}, "MM/DD/YYYY"},
      {"%D", {P::kMonth, P::kDay, P::kYear}, "MM/DD/YYYY"},
      {"%Y-%m-%d", {P::kYear, P::kMonth, P::kDay}, "YYYY-MM-DD"},
      {"%F", {P::kYear, P::kMonth, P::kDay}, "YYYY-MM-DD"},
      {"%d.%m.%Y", {P::kDay, P::kMonth, P::kYear}, "DD.MM.YYYY"},
      {"%-d/%-m/%Ey", {P::kDay, P::kMonth, P::kYear}, "DD/MM/YYYY"},
      {"%e %B %Y", {P::kDay, P::kMonth, P::kYear}, "DD/MM/YYYY"},
      {"%x", {P::kYear, P::kMonth, P::kDay}, "YYYY-MM-DD"},
      {"", {P::kYear, P::kMonth, P::kDay}, "YYYY-MM-DD"},
  };
  for (const auto& c : cases) {
    const DateLayout layout = DateLayoutFromFormat(c.format);
    EXPECT_EQ(layout.order, c.order) << c.format;
    EXPECT_EQ(DateFormatHint(layout), c.hint) << c.format;
  }
}

}  // namespace
}  // namespace harkwell::testing
