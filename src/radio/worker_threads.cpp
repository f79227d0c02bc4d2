// One thread per task: searches are rare, short and few at a time, and a
// thread of its own lets a hung request never hold up the next one.
#include "radio/worker_threads.h"

#include <algorithm>

#include "support/log.h"

namespace harkwell {

WorkerThreads::WorkerThreads(PostToUi post) : post_(std::move(post)) {}

WorkerThreads::~WorkerThreads() {
  alive_->store(false);
  for (Worker& worker : workers_) worker.cancel->store(true);
  for (Worker& worker : workers_) worker.thread.join();
}

std::size_t WorkerThreads::Running() const {
  return static_cast<std::size_t>(std::count_if(workers_.begin(), workers_.end(),
                                                [](const Worker& worker) { return !worker.finished->load(); }));
}

void WorkerThreads::JoinFinished() {
  std::erase_if(workers_, [](Worker& worker) {
    if (!worker.finished->load()) return false;
    worker.thread.join();
    return true;
  });
}

void WorkerThreads::Start(std::shared_ptr<CancelFlag> cancel, std::function<std::function<void()>()> job) {
  JoinFinished();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, alive = alive_, cancel, finished, job = std::move(job)] {
    std::function<void()> continuation;
    try {
      continuation = job();
    } catch (...) {
      // A worker must never let an exception end the program; the task
      // then simply delivers nothing.
      LogLine("radio", "a background task failed");
    }
    if (continuation) {
      post_([alive, cancel, continuation = std::move(continuation)] {
        if (alive->load() && !cancel->load()) continuation();
      });
    }
    finished->store(true);
  });
  workers_.push_back({std::move(thread), std::move(finished), std::move(cancel)});
}

}  // namespace harkwell
