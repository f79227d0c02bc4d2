// Everything the Scheduler dialog does, without a window: the event lines,
// the selection, enabling and disabling with Enter, removing with Delete,
// and what follows an Add or an Edit. The dialog only moves these into controls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/library_database.h"

namespace harkwell {

class SchedulerListController {
 public:
  enum class ListKey { Enter, Delete, Escape };
  enum class KeyResult { Ignored, Handled, CloseDialog };

  // The dialog's texts in the UI language, read when it opens.
  struct Texts {
    std::string title;  // "Scheduler"
    std::string label;  // "Scheduled events (Enter = toggle, Delete = remove, Escape = close):"
    std::string add;    // "&Add..."
    std::string edit;   // "&Edit..."
    std::string close;  // "Close"
  };

  // `speak` defaults to the program's Speak.
  explicit SchedulerListController(std::function<void(std::string_view text, bool interrupt)> speak = {});

  static Texts DialogTexts();

  // Called as the dialog opens: reads the events (by time) and selects the first.
  void Open();

  const std::vector<ScheduledEventRow>& Events() const { return events_; }
  std::vector<std::string> LineTexts() const;
  // -1 when nothing is selected. Out-of-range lines select nothing.
  int Selection() const { return selection_; }
  void Select(int line);
  std::optional<ScheduledEventRow> SelectedEvent() const;

  // Enter or a double click: the selected event enabled or disabled, its
  // time unchanged; "Enabled" or "Disabled" spoken. False when nothing
  // changed (no selection, or the database refused).
  bool ToggleSelected();
  // Delete: the selected event removed without a question, "Schedule
  // removed" spoken, the line at its place (or the new last) selected.
  bool DeleteSelected();
  // Edit without a selection speaks "No schedule selected" and gives false.
  bool CanEdit();
  // After the Add/Edit dialog's OK: the list read again, the event selected
  // wherever its time put it, "Schedule added" or "Schedule updated" spoken.
  void EventAdded(int id);
  void EventUpdated(int id);

  // Enter toggles, Delete removes, Escape closes. Enter and Delete are
  // claimed even without a selection, so they never press a button.
  KeyResult HandleListKey(ListKey key);

 private:
  void Refill();
  void SelectEvent(int id);
  void Announce(std::string_view text) const;

  std::function<void(std::string_view, bool)> speak_;
  std::vector<ScheduledEventRow> events_;
  int selection_ = -1;
};

}  // namespace harkwell
