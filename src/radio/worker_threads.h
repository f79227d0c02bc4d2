// Blocking work (network requests) on threads of its own, each result handed
// back to the UI thread. A task's cancel flag, once set on the UI thread,
// guarantees its result is never delivered: a closed dialog or a newer search
// simply drops what arrives late.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "radio/directory_fetch.h"

namespace harkwell {

class WorkerThreads {
 public:
  // Thread-safe: queues a task for the UI thread (UiPort::CallOnUiThread).
  using PostToUi = std::function<void(std::function<void()>)>;

  explicit WorkerThreads(PostToUi post);
  // UI thread. Cancels every task and waits for its thread (a request in
  // flight ends as soon as its fetch sees the flag); nothing is delivered after.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs `work` on a new thread; on the UI thread `deliver` then gets its
  // result, unless `cancel` was set before.
  template <class Result>
  void Run(std::shared_ptr<CancelFlag> cancel, std::function<Result()> work, std::function<void(Result)> deliver) {
    Start(cancel, [work = std::move(work), deliver = std::move(deliver)]() -> std::function<void()> {
      return [result = work(), deliver]() mutable { deliver(std::move(result)); };
    });
  }

  // Threads still running (finished ones are joined as new tasks start).
  std::size_t Running() const;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
    std::shared_ptr<CancelFlag> cancel;
  };

  // `job` runs on the worker and returns what the UI thread should run.
  void Start(std::shared_ptr<CancelFlag> cancel, std::function<std::function<void()>()> job);
  void JoinFinished();

  PostToUi post_;
  // Cleared when this object goes: results still queued for the UI thread
  // then find it gone and are dropped, whatever their own flags say.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::vector<Worker> workers_;
};

}  // namespace harkwell
