// A recording UI port for tests: it keeps what would have been shown, posted
// and timed, and lets the test pump the posted queue and fire timers by hand.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/ui_port.h"

namespace harkwell::testing {

// Each override either records its arguments in a public field or answers from a field the test
// presets. A test sets answers such as yesAnswer, textAnswer or popupChoice before acting, and
// reads shown, timers or postedMessages afterwards. Only PostMessage, PostCommand, CallOnUiThread
// and Messages take the mutex, because workers may call them from other threads. Every other
// member reads or writes its field without locking.
class FakeUiPort : public UiPort {
 public:
  // One ShowMessage call. Text and caption are copied out of the string_views, so they outlive the
  // caller's buffers.
  struct Shown {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };
  // The period and kind last passed to StartTimer. The fake never fires a timer; a timer counts as
  // running only while its id is a key in timers.
  struct Timer {
    int periodMs;
    bool oneShot;
  };

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    shown.push_back({std::string(text), std::string(caption), icon});
  }
  bool AskYesNo(std::string_view, std::string_view) override { return yesAnswer; }
  void PostMessage(int message, std::intptr_t wParam, std::intptr_t lParam) override {
    std::lock_guard lock(mutex_);
    postedMessages.push_back({message, wParam, lParam});
  }
  void PostCommand(int command, std::intptr_t lParam) override {
    std::lock_guard lock(mutex_);
    postedCommands.push_back({command, lParam});
  }
  void CallOnUiThread(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Starting an id that is already running overwrites its entry, so a restart never leaves two
  // entries for one id.
  void StartTimer(int timerId, int periodMs, bool oneShot) override { timers[timerId] = {periodMs, oneShot}; }
  // Stopping an id that is not running erases nothing and is harmless.
  void StopTimer(int timerId) override { timers.erase(timerId); }
  // Time stands still until the test changes nowMs, so code that measures elapsed time sees
  // exactly the values the test sets.
  std::uint32_t TickCountMs() override { return nowMs; }
  bool OpenWithDesktop(const std::filesystem::path& document) override {
    opened.push_back(document);
    return openSucceeds;
  }
  bool OpenUrl(std::string_view url) override {
    openedUrls.emplace_back(url);
    return openSucceeds;
  }
  void BringMainWindowToFront() override { ++broughtToFront; }
  int ShowPopupMenu(const std::vector<PopupMenuEntry>& entries) override {
    popupMenus.push_back(entries);
    return popupChoice;
  }
  void SetMenuCheck(int command, bool checked) override { menuChecks[command] = checked; }
  void CloseMainWindow() override { ++closeRequests; }
  // A start failure also counts as a close request, so a test checking closeRequests sees both
  // ways the window ends.
  void EndAfterStartFailure() override {
    ++startFailures;
    ++closeRequests;
  }
  std::optional<std::string> AskText(const TextPrompt& prompt) override {
    prompts.push_back(prompt);
    return textAnswer;
  }
  std::vector<std::string> AskOpenFiles(const PickerRequest&) override { return openFilesAnswer; }
  std::optional<std::string> AskFolder(const PickerRequest&) override { return folderAnswer; }
  void ShowDialog(int dialogId) override { dialogs.push_back(dialogId); }
  std::optional<std::string> ClipboardUriList() override { return clipboardUriList; }
  std::optional<std::string> ClipboardText() override { return clipboardText; }
  // Writes go to the same field ClipboardText reads, so a copy followed by a paste in one test
  // round-trips.
  void SetClipboardText(std::string_view text) override { clipboardText = std::string(text); }
  void SetStatusTexts(const std::array<std::string, 3>& texts) override { statusTexts = texts; }
  void SetWindowTitle(std::string_view title) override { windowTitle = std::string(title); }

  // Runs the queued UI-thread tasks, as the message loop would.
  void RunQueuedTasks() {
    // The queue is swapped out under the lock and run outside it, so a task may call
    // CallOnUiThread without deadlocking. Tasks queued that way wait for the next RunQueuedTasks
    // call.
    std::deque<std::function<void()>> pending;
    {
      std::lock_guard lock(mutex_);
      pending.swap(tasks_);
    }
    for (auto& task : pending) task();
  }
  bool TimerRunning(int timerId) const { return timers.count(timerId) != 0; }
  // The numbers of the posted messages so far; safe while workers post.
  std::vector<int> Messages() {
    // Only the ids are copied, under the lock, so the caller gets a snapshot while workers keep
    // appending.
    std::lock_guard lock(mutex_);
    std::vector<int> ids;
    for (const Posted& posted : postedMessages) ids.push_back(posted.id);
    return ids;
  }

  // One PostMessage call; entries stay in arrival order.
  struct Posted {
    int id;
    std::intptr_t wParam;
    std::intptr_t lParam;
  };
  struct PostedCommand {
    int command;
    std::intptr_t lParam;
  };

  std::vector<Shown> shown;
  std::vector<TextPrompt> prompts;
  std::optional<std::string> textAnswer;
  std::vector<std::string> openFilesAnswer;
  std::optional<std::string> folderAnswer;
  std::vector<int> dialogs;
  std::optional<std::string> clipboardUriList;
  std::optional<std::string> clipboardText;
  std::array<std::string, 3> statusTexts;
  std::string windowTitle;
  std::vector<Posted> postedMessages;
  std::vector<PostedCommand> postedCommands;
  std::map<int, Timer> timers;
  std::map<int, bool> menuChecks;
  std::vector<std::filesystem::path> opened;
  std::vector<std::string> openedUrls;
  std::vector<std::vector<PopupMenuEntry>> popupMenus;
  // Returned by every ShowPopupMenu call; it is 0 unless the test sets it.
  int popupChoice = 0;
  std::uint32_t nowMs = 0;
  bool yesAnswer = true;
  bool openSucceeds = true;
  int broughtToFront = 0;
  int closeRequests = 0;
  int startFailures = 0;

 private:
  // Guards postedMessages, postedCommands and tasks_, the fields written from other threads.
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace harkwell::testing
