// Work the podcast dialog hands to worker threads (feed loads, searches,
// previews, chapter fetches, OPML imports): each task gets a cancel flag,
// and its result reaches the UI thread only while the task is still wanted.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace harkwell {

class UiPort;

class BackgroundTasks {
 public:
  // What a task's worker is given: its cancel flag, and a way to send a
  // step to the UI thread that runs only if the task was not cancelled by then.
  class Context {
   public:
    const std::atomic<bool>& Cancelled() const { return *cancel_; }
    void OnUiThread(std::function<void()> step) const;

   private:
    friend class BackgroundTasks;
    UiPort* port_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
  };

  explicit BackgroundTasks(UiPort& port);
  ~BackgroundTasks();  // cancels and waits
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  // Runs `work` on a worker thread of its own.
  void Run(std::function<void(const Context&)> work);
  // Cancels every task started so far: their pending and later UI steps are
  // dropped and their transfers abandoned. New tasks may start afterwards.
  void CancelAll();
  // CancelAll, then waits for every worker to end.
  void Stop();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void ReapFinished();  // under mutex_

  UiPort& port_;
  std::mutex mutex_;
  std::shared_ptr<std::atomic<bool>> cancel_;  // the current generation's flag
  std::list<Worker> workers_;
};

}  // namespace harkwell
