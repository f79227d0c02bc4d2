// Worker threads with their own cancel flags, joined at the end.
#include "youtube/background_jobs.h"

#include <system_error>

#include "support/log.h"

namespace harkwell {

BackgroundJobs::~BackgroundJobs() { StopAll(); }

// Finished threads are joined on every Start, so the list does not keep jobs that are done; once
// StopAll has run, Start returns null and runs nothing.
JobCancelFlag BackgroundJobs::Start(std::function<void(const std::atomic<bool>& cancel)> work) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  JoinFinished();
  if (stopped_) return nullptr;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  try {
    // finished is set only after work returns, letting JoinFinished join that thread without
    // waiting on it.
    std::thread thread([work = std::move(work), cancel, finished] {
      work(*cancel);
      finished->store(true);
    });
    jobs_.push_back({cancel, finished, std::move(thread)});
  } catch (const std::system_error& error) {
    LogFormat("YouTube", "no worker thread: %s", error.what());
    return nullptr;
  }
  return cancel;
}

void BackgroundJobs::StopAll() {
  // Jobs are moved out under the lock and joined outside it, so a work function that calls Start
  // or Running cannot deadlock; stopped_ refuses new jobs meanwhile.
  std::list<Job> jobs;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    jobs.swap(jobs_);
  }
  // Every flag is raised before the first join, so all jobs wind down together.
  for (Job& job : jobs) job.cancel->store(true);
  for (Job& job : jobs) {
    if (job.thread.joinable()) job.thread.join();
  }
}

int BackgroundJobs::Running() {
  std::lock_guard lock(mutex_);
  JoinFinished();
  return static_cast<int>(jobs_.size());
}

void BackgroundJobs::JoinFinished() {
  for (auto job = jobs_.begin(); job != jobs_.end();) {
    if (job->finished->load()) {
      job->thread.join();
      job = jobs_.erase(job);
    } else {
      ++job;
    }
  }
}

}  // namespace harkwell
