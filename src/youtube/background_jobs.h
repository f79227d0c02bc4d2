// The YouTube subsystem's worker threads: each job runs on a thread of its
// own with a cancel flag of its own, and the program's end cancels them all
// and waits for them, so no yt-dlp outlives the program.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace harkwell {

using JobCancelFlag = std::shared_ptr<std::atomic<bool>>;

class BackgroundJobs {
 public:
  BackgroundJobs() = default;
  ~BackgroundJobs();
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  // Runs `work` on a new thread and returns its cancel flag; nothing (and
  // nothing run) after StopAll or when no thread can be had.
  JobCancelFlag Start(std::function<void(const std::atomic<bool>& cancel)> work);
  // Sets every job's flag and waits for every job to end. Later Start calls
  // run nothing. Call on the thread that started the jobs, never on a job.
  void StopAll();
  // Jobs not finished yet (for tests).
  int Running();

 private:
  struct Job {
    JobCancelFlag cancel;
    std::shared_ptr<std::atomic<bool>> finished;
    std::thread thread;
  };
  void JoinFinished();  // with mutex_ held

  std::mutex mutex_;
  std::list<Job> jobs_;
  bool stopped_ = false;
};

}  // namespace harkwell
