// The device thread: a queue of tasks run in order of when they are due.
#include "audio/output/device_worker.h"

#include <pthread.h>

#include <algorithm>

namespace harkwell::audio {

DeviceWorker::DeviceWorker() : queue_(std::make_shared<Queue>()) {
  std::promise<void> finished;
  finished_ = finished.get_future();
  thread_ = std::thread(&DeviceWorker::Loop, queue_, std::move(finished));
  pthread_setname_np(thread_.native_handle(), "harkwell-device");
}

DeviceWorker::~DeviceWorker() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->quit = true;
  }
  queue_->ready.notify_all();
  // Waits at most three seconds for Loop to set the promise; a thread still stuck in a driver call
  // is detached, and keeps the queue alive through its own shared pointer.
  if (finished_.wait_for(std::chrono::seconds(3)) == std::future_status::ready) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void DeviceWorker::Enqueue(Task task) {
  {
    std::lock_guard lock(queue_->mutex);
    auto& tasks = queue_->tasks;
    // upper_bound puts the task after every queued task with the same due time, so equal due times
    // run in posting order: with due times 5, 5, 8, a new 5 goes before the 8.
    const auto later = std::upper_bound(tasks.begin(), tasks.end(), task.due,
                                        [](Clock::time_point due, const Task& queued) { return due < queued.due; });
    tasks.insert(later, std::move(task));
  }
  queue_->ready.notify_all();
}

bool DeviceWorker::Run(std::function<void()> task, std::chrono::milliseconds timeout) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // If the caller's wait times out, the lambda still holds the promise through done and sets it
  // when the task finishes later.
  Enqueue(Task{Clock::now(), [task = std::move(task), done] {
                 try {
                   task();
                 } catch (...) {
                   // A failed task reports through what it captured; the thread goes on.
                 }
                 // Set even after a throw, so the caller never waits out its timeout for a task
                 // that failed.
                 done->set_value();
               }});
  return finished.wait_for(timeout) == std::future_status::ready;
}

void DeviceWorker::Post(std::function<void()> task, std::chrono::milliseconds delay) {
  Enqueue(Task{Clock::now() + delay, [task = std::move(task)] {
                 try {
                   task();
                 } catch (...) {
                 }
               }});
}

void DeviceWorker::Loop(std::shared_ptr<Queue> queue, std::promise<void> finished) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue->mutex);
      for (;;) {
        const auto now = Clock::now();
        // Checking the front is enough because Enqueue keeps the deque sorted by due time.
        if (!queue->tasks.empty() && queue->tasks.front().due <= now) break;
        if (queue->quit) {
          // What is due has run; what waits for later is of no use any more.
          finished.set_value();
          return;
        }
        if (queue->tasks.empty()) {
          queue->ready.wait(lock);
        } else {
          // An earlier task's Enqueue notifies, so this wait ends and the loop rechecks the new
          // front.
          queue->ready.wait_until(lock, queue->tasks.front().due);
        }
      }
      task = std::move(queue->tasks.front().run);
      queue->tasks.pop_front();
    }
    // Runs outside the lock, so a task can call Post or Enqueue without deadlocking on the mutex.
    task();
  }
}

}  // namespace harkwell::audio
