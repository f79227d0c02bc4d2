// The download manager's bookkeeping lives on the UI thread under one lock;
// workers only read their own copies, watch their cancel flag and report
// through a sink that Shutdown closes, so a late worker never reaches a
// manager or a window that is gone.
#include "podcasts/download_manager.h"

#include <chrono>
#include <system_error>

#include "speech/speak.h"

namespace harkwell {

namespace fs = std::filesystem;

struct DownloadManager::ReportSink {
  std::mutex mutex;
  bool open = true;
  std::function<void(int, bool)> report;

  void Report(int jobId, bool success) {
    std::lock_guard lock(mutex);
    if (open && report) report(jobId, success);
  }
  void Close() {
    std::lock_guard lock(mutex);
    open = false;
  }
};

// What a worker and the manager share about one running download.
struct JobState {
  std::atomic<bool> cancel = false;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

struct DownloadManager::Job {
  DownloadEntry entry;
  std::shared_ptr<JobState> state;
  std::thread worker;
};

namespace {

fs::path PartialPath(const fs::path& target) {
  fs::path partial = target;
  partial += std::string(kPartialSuffix);
  return partial;
}

// Downloads one entry into its part file and renames it into place when the
// whole body of a 2xx answer arrived; anything else leaves no file.
bool DownloadOne(const WebFetch& fetch, const DownloadEntry& entry, const std::atomic<bool>& cancel) {
  std::error_code error;
  fs::create_directories(entry.target.parent_path(), error);
  const fs::path partial = PartialPath(entry.target);
  WebRequest request;
  request.url = entry.url;
  request.saveTo = partial;
  request.maxBodyBytes = 0;
  request.totalTimeoutSeconds = 0;
  request.cancel = &cancel;
  const WebResponse response = fetch(request);
  bool saved = response.Succeeded() && !cancel;
  if (saved) {
    fs::rename(partial, entry.target, error);
    saved = !error;
  }
  if (!saved) fs::remove(partial, error);
  return saved;
}

}  // namespace

DownloadManager::DownloadManager(DownloadHost host) : host_(std::move(host)), sink_(std::make_shared<ReportSink>()) {
  sink_->report = host_.reportFinished;
}

DownloadManager::~DownloadManager() { Shutdown(); }

bool DownloadManager::IsKnown(const DownloadEntry& entry) const {
  for (const auto& [id, queued] : queue_) {
    if (queued.url == entry.url || queued.target == entry.target) return true;
  }
  for (const auto& [id, job] : active_) {
    if (job->entry.url == entry.url || job->entry.target == entry.target) return true;
  }
  std::error_code error;
  return fs::exists(entry.target, error);
}

int DownloadManager::Enqueue(std::vector<DownloadEntry> entries) {
  int queued = 0;
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return 0;
    if (active_.empty() && queue_.empty()) {
      total_ = 0;
      completed_ = 0;
      failed_ = 0;
    }
    for (DownloadEntry& entry : entries) {
      if (IsKnown(entry)) continue;
      queue_.emplace_back(nextJobId_++, std::move(entry));
      ++queued;
    }
    total_ += queued;
  }
  if (queued > 0) StartQueued();
  return queued;
}

void DownloadManager::StartQueued() {
  std::lock_guard lock(mutex_);
  while (!shutDown_ && active_.size() < kMaximumActive && !queue_.empty()) {
    const int jobId = queue_.front().first;
    const DownloadEntry entry = std::move(queue_.front().second);
    queue_.pop_front();
    auto job = std::make_unique<Job>();
    job->entry = entry;
    job->state = std::make_shared<JobState>();
    try {
      job->worker = std::thread([fetch = host_.fetch, entry, state = job->state, sink = sink_, jobId] {
        const bool success = DownloadOne(fetch, entry, state->cancel);
        {
          std::lock_guard stateLock(state->mutex);
          state->done = true;
        }
        state->ended.notify_all();
        sink->Report(jobId, success);
      });
    } catch (const std::system_error&) {
      // No thread: the job ends at once, as a failure, through the same path.
      sink_->Report(jobId, false);
    }
    active_.emplace(jobId, std::move(job));
  }
}

void DownloadManager::OnDownloadFinished(int jobId, bool success) {
  bool requestDone = false;
  int total = 0;
  int completed = 0;
  int failed = 0;
  {
    std::lock_guard lock(mutex_);
    const auto found = active_.find(jobId);
    if (shutDown_ || found == active_.end()) return;
    if (found->second->worker.joinable()) found->second->worker.join();
    active_.erase(found);
    ++(success ? completed_ : failed_);
    requestDone = active_.empty() && queue_.empty();
    total = total_;
    completed = completed_;
    failed = failed_;
  }
  if (requestDone && total > 0) {
    if (total == 1) {
      Announce(completed == 1 ? "Download complete" : "Download failed");
    } else if (failed > 0) {
      Announce(std::to_string(completed) + " complete, " + std::to_string(failed) + " failed");
    } else {
      Announce(std::to_string(completed) + " downloads complete");
    }
  }
  StartQueued();
}

void DownloadManager::Shutdown() {
  std::map<int, std::unique_ptr<Job>> running;
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return;
    shutDown_ = true;
    queue_.clear();
    running.swap(active_);
  }
  sink_->Close();
  for (auto& [id, job] : running) job->state->cancel = true;
  for (auto& entry : running) {
    Job* job = entry.second.get();
    std::unique_lock stateLock(job->state->mutex);
    const bool ended = job->state->ended.wait_for(stateLock, std::chrono::milliseconds(kShutdownWaitMs),
                                                  [job] { return job->state->done; });
    stateLock.unlock();
    if (!job->worker.joinable()) continue;
    if (ended) {
      job->worker.join();
    } else {
      // A transfer that ignores its cancel flag must not hold the exit up:
      // it owns copies of all it uses; its part file goes now.
      job->worker.detach();
      std::error_code error;
      fs::remove(PartialPath(job->entry.target), error);
    }
  }
}

std::size_t DownloadManager::ActiveCount() const {
  std::lock_guard lock(mutex_);
  return active_.size();
}

std::size_t DownloadManager::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void DownloadManager::Announce(std::string_view text) {
  if (host_.speak) {
    host_.speak(text, true);
  } else {
    Speak(text, true);
  }
}

}  // namespace harkwell
