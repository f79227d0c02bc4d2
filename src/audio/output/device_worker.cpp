// The device thread: a queue of tasks run in order.
#include "audio/output/device_worker.h"

#include <pthread.h>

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
  if (finished_.wait_for(std::chrono::seconds(3)) == std::future_status::ready) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool DeviceWorker::Run(std::function<void()> task, std::chrono::milliseconds timeout) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  {
    std::lock_guard lock(queue_->mutex);
    queue_->tasks.emplace_back([task = std::move(task), done] {
      try {
        task();
      } catch (...) {
        // A failed task reports through what it captured; the thread goes on.
      }
      done->set_value();
    });
  }
  queue_->ready.notify_all();
  return finished.wait_for(timeout) == std::future_status::ready;
}

void DeviceWorker::Loop(std::shared_ptr<Queue> queue, std::promise<void> finished) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue->mutex);
      queue->ready.wait(lock, [&] { return queue->quit || !queue->tasks.empty(); });
      if (queue->tasks.empty()) break;
      task = std::move(queue->tasks.front());
      queue->tasks.pop_front();
    }
    task();
  }
  finished.set_value();
}

}  // namespace harkwell::audio
