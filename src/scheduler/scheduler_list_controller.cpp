// The Scheduler dialog's state and actions over the scheduled_events table.
#include "scheduler/scheduler_list_controller.h"

#include <algorithm>
#include <utility>

#include "i18n/localize.h"
#include "speech/speak.h"

namespace harkwell {

// An empty function makes Announce fall back to the program's Speak.
SchedulerListController::SchedulerListController(std::function<void(std::string_view text, bool interrupt)> speak)
    : speak_(std::move(speak)) {}

// Each text is localized on every call, so it follows the current UI language.
SchedulerListController::Texts SchedulerListController::DialogTexts() {
  return {Localize("Scheduler"), Localize("Scheduled events (Enter = toggle, Delete = remove, Escape = close):"),
          Localize("&Add..."), Localize("&Edit..."), Localize("Close")};
}

void SchedulerListController::Open() {
  Refill();
  selection_ = events_.empty() ? -1 : 0;
}

// Replaces the whole copy without adjusting selection_. Each caller chooses the new selection
// afterwards.
void SchedulerListController::Refill() { events_ = ListScheduledEvents(); }

std::vector<std::string> SchedulerListController::LineTexts() const {
  std::vector<std::string> lines;
  lines.reserve(events_.size());
  for (const ScheduledEventRow& event : events_) lines.push_back(event.list_text);
  return lines;
}

void SchedulerListController::Select(int line) {
  // Anything outside the list becomes -1, including wxNOT_FOUND. For example, with 3 events
  // Select(3) gives -1.
  selection_ = line >= 0 && line < static_cast<int>(events_.size()) ? line : -1;
}

std::optional<ScheduledEventRow> SchedulerListController::SelectedEvent() const {
  if (selection_ < 0) return std::nullopt;
  // Returns a copy, which stays valid after a Refill replaces events_.
  return events_[static_cast<std::size_t>(selection_)];
}

// Events are listed by time and several may share one: the selection
// follows the event itself, not its line number.
void SchedulerListController::SelectEvent(int id) {
  const auto found = std::find_if(events_.begin(), events_.end(), [id](const ScheduledEventRow& row) { return row.id == id; });
  if (found != events_.end()) {
    selection_ = static_cast<int>(found - events_.begin());
  } else {
    Select(std::min(selection_, static_cast<int>(events_.size()) - 1));
  }
}

bool SchedulerListController::ToggleSelected() {
  const std::optional<ScheduledEventRow> event = SelectedEvent();
  // Short-circuits, so the database is not called without a selection. When the database refuses,
  // the list and selection stay as they were.
  if (!event || !SetScheduledEventEnabled(event->id, !event->enabled)) return false;
  // `event` holds the state from before the toggle, so an enabled event announces "Disabled".
  Announce(Localize(event->enabled ? "Disabled" : "Enabled"));
  Refill();
  SelectEvent(event->id);
  return true;
}

bool SchedulerListController::DeleteSelected() {
  const std::optional<ScheduledEventRow> event = SelectedEvent();
  if (!event || !DeleteScheduledEvent(event->id)) return false;
  Announce(Localize("Schedule removed"));
  const int line = selection_;
  Refill();
  Select(std::min(line, static_cast<int>(events_.size()) - 1));
  return true;
}

bool SchedulerListController::CanEdit() {
  if (selection_ >= 0) return true;
  Announce(Localize("No schedule selected"));
  return false;
}

void SchedulerListController::EventAdded(int id) {
  Refill();
  SelectEvent(id);
  Announce(Localize("Schedule added"));
}

void SchedulerListController::EventUpdated(int id) {
  Refill();
  SelectEvent(id);
  Announce(Localize("Schedule updated"));
}

SchedulerListController::KeyResult SchedulerListController::HandleListKey(ListKey key) {
  switch (key) {
    case ListKey::Enter:
      // Enter and Delete report Handled even when nothing changed.
      ToggleSelected();
      return KeyResult::Handled;
    case ListKey::Delete:
      DeleteSelected();
      return KeyResult::Handled;
    case ListKey::Escape:
      return KeyResult::CloseDialog;
  }
  // Reached only for a value outside the three enumerators.
  return KeyResult::Ignored;
}

void SchedulerListController::Announce(std::string_view text) const {
  if (speak_) {
    // The second argument is true, so each announcement asks to interrupt speech already in
    // progress.
    speak_(text, true);
  } else {
    Speak(text, true);
  }
}

}  // namespace harkwell
