// Screen-reader output through speech-dispatcher. The daemon can block a client
// for ever (no audio device, hung daemon), so a worker thread connects and
// speaks; Say and Stop only hand over the newest request and return at once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "speech/speech_output.h"

namespace harkwell {

struct SpeechDispatcherOptions {
  // Asked on the worker before speaking; empty means the cached system
  // detection. Nothing is spoken while it answers false.
  std::function<bool()> screenReaderRunning;
  // After a failed connection, utterances are dropped for this long instead
  // of knocking on a missing daemon each time.
  std::chrono::milliseconds reconnectDelay = std::chrono::seconds(2);
  // How long Shutdown waits for a busy worker before leaving it behind.
  std::chrono::milliseconds shutdownWait = std::chrono::seconds(1);
};

class SpeechDispatcherOutput final : public SpeechOutput {
 public:
  explicit SpeechDispatcherOutput(SpeechDispatcherOptions options = {});
  ~SpeechDispatcherOutput() override;
  SpeechDispatcherOutput(const SpeechDispatcherOutput&) = delete;
  SpeechDispatcherOutput& operator=(const SpeechDispatcherOutput&) = delete;

  // Replaces whatever is still waiting for the worker; the waiting request
  // keeps its interrupt when the new one has none, since the screen reader
  // was to be cut off before it anyway.
  void Say(std::string_view text, bool interrupt) override;
  // Drops what is waiting and cancels speech.
  void Stop() override;
  // Ends the worker: waits for it up to shutdownWait, then detaches it if it
  // is stuck in the daemon. Later Say and Stop calls do nothing.
  void Shutdown();

  // The state shared with the worker thread (defined with the worker).
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds shutdownWait_;
  bool shutDown_ = false;
};

}  // namespace harkwell
