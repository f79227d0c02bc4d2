// The speech-dispatcher worker: one SSIP connection owned by one thread, a
// single waiting request that newer requests replace, reconnection after a
// failure, and a shutdown that never waits without bound.
#include "platform/speech_dispatcher_output.h"

#include <libspeechd.h>
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/screen_reader_detection.h"

namespace harkwell {

struct SpeechDispatcherOutput::Shared {
  struct Utterance {
    std::string text;
    bool interrupt = false;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable workerDone;
  std::optional<Utterance> pendingUtterance;
  bool pendingStop = false;
  bool shuttingDown = false;
  bool workerExited = false;
};

namespace {

using Shared = SpeechDispatcherOutput::Shared;

// A write to a daemon that went away raises SIGPIPE in the writing thread;
// blocked here, the write fails with EPIPE instead of ending the program.
void BlockBrokenPipeSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void DiscardPendingBrokenPipe() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  const timespec noWait{0, 0};
  while (sigtimedwait(&signals, nullptr, &noWait) == SIGPIPE) {
  }
}

class SpeechDispatcherWorker {
 public:
  SpeechDispatcherWorker(std::shared_ptr<Shared> shared, SpeechDispatcherOptions options)
      : shared_(std::move(shared)), options_(std::move(options)) {}

  void Run() {
    BlockBrokenPipeSignal();
    bool stop = false;
    while (true) {
      std::optional<Shared::Utterance> utterance;
      {
        std::unique_lock lock(shared_->mutex);
        shared_->wake.wait(lock, [this] {
          return shared_->shuttingDown || shared_->pendingStop || shared_->pendingUtterance;
        });
        stop = std::exchange(shared_->pendingStop, false);
        if (shared_->shuttingDown) break;
        utterance = std::exchange(shared_->pendingUtterance, std::nullopt);
      }
      Serve(stop, utterance);
    }
    // The program silences the screen reader as it closes; honour that last stop.
    if (stop) Serve(true, std::nullopt);
    Disconnect();
    std::lock_guard lock(shared_->mutex);
    shared_->workerExited = true;
    shared_->workerDone.notify_all();
  }

 private:
  void Serve(bool stop, const std::optional<Shared::Utterance>& utterance) {
    if (!options_.screenReaderRunning()) return;
    if (stop && connection_ != nullptr && spd_cancel_all(connection_) != 0) Disconnect();
    if (!utterance) return;
    // Everything goes at MESSAGE priority, which the screen reader's key echo
    // (itself MESSAGE) queues behind instead of cancelling, as it does TEXT:
    // announcements queued without interrupt are still heard. An interrupting
    // one has already cancelled what was said (Stop before it), and MESSAGE
    // cancels the screen reader's own pending TEXT.
    constexpr SPDPriority priority = SPD_MESSAGE;
    if (connection_ != nullptr && spd_say(connection_, priority, utterance->text.c_str()) >= 0) return;
    // A connection that broke (daemon restarted) is retried once at once.
    const bool hadConnection = connection_ != nullptr;
    Disconnect();
    if (!Connect(hadConnection)) return;
    if (spd_say(connection_, priority, utterance->text.c_str()) < 0) Disconnect();
  }

  bool Connect(bool ignoreDelay) {
    const auto now = std::chrono::steady_clock::now();
    if (!ignoreDelay && lastFailure_ && now - *lastFailure_ < options_.reconnectDelay) return false;
    char* error = nullptr;
    connection_ = spd_open2("harkwell", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    std::free(error);
    if (connection_ == nullptr) {
      lastFailure_ = std::chrono::steady_clock::now();
      DiscardPendingBrokenPipe();
      return false;
    }
    lastFailure_.reset();
    return true;
  }

  void Disconnect() {
    if (connection_ != nullptr) spd_close(connection_);
    connection_ = nullptr;
    DiscardPendingBrokenPipe();
  }

  std::shared_ptr<Shared> shared_;
  SpeechDispatcherOptions options_;
  SPDConnection* connection_ = nullptr;
  std::optional<std::chrono::steady_clock::time_point> lastFailure_;
};

std::function<bool()> SystemDetection() {
  auto detector = std::make_shared<ScreenReaderDetector>(SystemScreenReaderProbes());
  return [detector] { return detector->IsRunning(); };
}

}  // namespace

SpeechDispatcherOutput::SpeechDispatcherOutput(SpeechDispatcherOptions options)
    : shared_(std::make_shared<Shared>()), shutdownWait_(options.shutdownWait) {
  if (!options.screenReaderRunning) options.screenReaderRunning = SystemDetection();
  // The worker owns its share of the state, so a worker left behind at
  // shutdown never touches freed memory.
  try {
    std::thread([worker = SpeechDispatcherWorker(shared_, std::move(options))]() mutable {
      worker.Run();
    }).detach();
  } catch (const std::system_error&) {
    // No thread, no speech: the program goes on silently rather than failing.
    shared_->shuttingDown = true;
    shared_->workerExited = true;
  }
}

SpeechDispatcherOutput::~SpeechDispatcherOutput() { Shutdown(); }

void SpeechDispatcherOutput::Say(std::string_view text, bool interrupt) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->shuttingDown) return;
  if (shared_->pendingUtterance) interrupt = interrupt || shared_->pendingUtterance->interrupt;
  shared_->pendingUtterance = Shared::Utterance{std::string(text), interrupt};
  shared_->wake.notify_one();
}

void SpeechDispatcherOutput::Stop() {
  std::lock_guard lock(shared_->mutex);
  if (shared_->shuttingDown) return;
  shared_->pendingUtterance.reset();
  shared_->pendingStop = true;
  shared_->wake.notify_one();
}

void SpeechDispatcherOutput::Shutdown() {
  if (std::exchange(shutDown_, true)) return;
  std::unique_lock lock(shared_->mutex);
  shared_->shuttingDown = true;
  shared_->pendingUtterance.reset();
  shared_->wake.notify_one();
  // A worker still stuck after this keeps only its share of the state alive
  // and ends by itself if the daemon ever answers or goes away.
  shared_->workerDone.wait_for(lock, shutdownWait_, [this] { return shared_->workerExited; });
}

}  // namespace harkwell
