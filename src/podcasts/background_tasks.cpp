// One thread per task: a task is a network request or two, so a pool would
// buy nothing. Finished threads are joined when the next task starts, and
// all of them at Stop.
#include "podcasts/background_tasks.h"

#include <system_error>

#include "base/ui_port.h"

namespace harkwell {

void BackgroundTasks::Context::OnUiThread(std::function<void()> step) const {
  if (*cancel_) return;
  port_->CallOnUiThread([cancel = cancel_, step = std::move(step)] {
    if (!*cancel) step();
  });
}

BackgroundTasks::BackgroundTasks(UiPort& port) : port_(port), cancel_(std::make_shared<std::atomic<bool>>(false)) {}

BackgroundTasks::~BackgroundTasks() { Stop(); }

void BackgroundTasks::Run(std::function<void(const Context&)> work) {
  std::lock_guard lock(mutex_);
  ReapFinished();
  Context context;
  context.port_ = &port_;
  context.cancel_ = cancel_;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([work = std::move(work), context, finished] {
      work(context);
      *finished = true;
    });
    workers_.push_back({std::move(thread), finished});
  } catch (const std::system_error&) {
    // No thread to be had: the task is dropped, as a cancelled one would be.
  }
}

void BackgroundTasks::CancelAll() {
  std::lock_guard lock(mutex_);
  *cancel_ = true;
  cancel_ = std::make_shared<std::atomic<bool>>(false);
}

void BackgroundTasks::Stop() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    *cancel_ = true;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    workers.swap(workers_);
  }
  for (Worker& worker : workers) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

void BackgroundTasks::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (*it->finished) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace harkwell
