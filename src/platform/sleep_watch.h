// Tells when the machine has woken from a sleep, from logind's PrepareForSleep
// signal on the system bus. The call comes on the thread that runs GLib's
// main loop (the UI thread in the program). Without a system bus or logind
// it simply never comes; connecting never blocks.
#pragma once

#include <functional>
#include <memory>

namespace harkwell {

class SleepWatch {
 public:
  explicit SleepWatch(std::function<void()> woke);
  ~SleepWatch();
  SleepWatch(const SleepWatch&) = delete;
  SleepWatch& operator=(const SleepWatch&) = delete;

  // Whether the signal is subscribed to (the system bus answered).
  bool Listening() const;

  // What the bus callbacks share with the watch; they may outlive it.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace harkwell
