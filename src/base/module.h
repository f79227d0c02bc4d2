// How a subsystem joins the program. A module says which command numbers,
// window messages and timers it owns and what handles each, which steps it
// takes when the main window is created and destroyed, and which of the
// program's dialogs it shows. The spine keeps the modules in order and
// dispatches to them; it knows nothing else about any of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace harkwell {

// The steps of the main window's creation, in the order they run. A module
// that joins late (the decoding stack, loaded after the window shows) runs
// its steps in this order when it joins.
enum class StartStage {
  kAudioEngine,      // the audio device; failing here ends the program
  kDatabase,         // the library database opened
  kEffects,          // effect parameters set and loaded
  kAnnouncements,    // the announcement queue enabled
  kHotkeys,          // global hotkeys registered
  kTimers,           // periodic timers started
  kInitialPlayback,  // the command line's files played
  kAfterShown,       // the window is visible: saved state restored, background checks
};

// The steps of the main window's destruction, in the order they run.
enum class StopStage {
  kTimers,
  kTrayIcon,
  kHotkeys,
  kRecording,
  kPlayback,  // resume position and the saved playback state
  kSettings,
  kTemporaryFiles,
  kDatabase,
  kVideo,
  kLog,
  kAudioEngine,
  kAnnouncements,
};

struct CommandRoute {
  int first;  // a single command, or the first of a range
  int last;
  std::function<void(int command, std::intptr_t lParam)> handle;
};

struct MessageRoute {
  int message;
  std::function<void(std::intptr_t wParam, std::intptr_t lParam)> handle;
};

struct TimerRoute {
  int timerId;
  std::function<void()> handle;
};

struct StartStep {
  StartStage stage;
  // False: a part the program cannot live without failed to start.
  std::function<bool()> run;
};

struct StopStep {
  StopStage stage;
  std::function<void()> run;
};

class Module {
 public:
  virtual ~Module() = default;

  // The subsystem's folder name ("player", "radio"), for the log and tests.
  virtual std::string_view Name() const = 0;
  virtual std::vector<CommandRoute> Commands() { return {}; }
  virtual std::vector<MessageRoute> Messages() { return {}; }
  virtual std::vector<TimerRoute> Timers() { return {}; }
  virtual std::vector<StartStep> StartSteps() { return {}; }
  virtual std::vector<StopStep> StopSteps() { return {}; }
  // The numbers of the dialogs this module shows; the window layer builds
  // them (see dialog_parts/dialog_registry_wx.h).
  virtual std::vector<int> Dialogs() const { return {}; }
};

// A route to a member function: Route(201, 213, this, &PlayerModule::Transport).
template <class Owner>
CommandRoute Route(int first, int last, Owner* owner, void (Owner::*operation)(int, std::intptr_t)) {
  return {first, last, [owner, operation](int command, std::intptr_t lParam) { (owner->*operation)(command, lParam); }};
}

}  // namespace harkwell
