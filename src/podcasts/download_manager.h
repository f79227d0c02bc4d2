// The episode downloader: at most three downloads at a time on worker
// threads, each written to NAME.part and renamed when it is whole, the end of
// each reported to the UI thread (message 1125), and the whole request
// announced when the last one ends. Lives as long as the program; at exit
// running downloads are cancelled and their part files removed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "podcasts/download_names.h"
#include "podcasts/web_fetch.h"

namespace harkwell {

struct DownloadHost {
  WebFetch fetch;
  // Called on a worker thread when a job ends: posts (job id, success) to the
  // UI thread, where it must come back to OnDownloadFinished.
  std::function<void(int jobId, bool success)> reportFinished;
  // Empty: the program-wide Speak.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

class DownloadManager {
 public:
  static constexpr std::size_t kMaximumActive = 3;
  static constexpr int kShutdownWaitMs = 3000;

  explicit DownloadManager(DownloadHost host);
  ~DownloadManager();
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  // UI thread. Queues the entries that are not already queued, running or on
  // disk, and starts up to three. A request made while the manager is idle
  // starts new counts; one made while downloads run joins their counts, so
  // the final announcement covers everything that ran. Returns the number queued.
  int Enqueue(std::vector<DownloadEntry> entries);
  // UI thread: message 1125.
  void OnDownloadFinished(int jobId, bool success);
  // Cancels every running download (removing its part file), empties the
  // queue, and waits for the workers (each up to kShutdownWaitMs). Nothing is
  // reported or spoken afterwards.
  void Shutdown();

  std::size_t ActiveCount() const;
  std::size_t QueuedCount() const;

 private:
  struct Job;
  struct ReportSink;

  void StartQueued();
  bool IsKnown(const DownloadEntry& entry) const;  // under mutex_
  void Announce(std::string_view text);

  DownloadHost host_;
  std::shared_ptr<ReportSink> sink_;
  mutable std::mutex mutex_;
  std::deque<std::pair<int, DownloadEntry>> queue_;
  std::map<int, std::unique_ptr<Job>> active_;
  int nextJobId_ = 0;
  int total_ = 0;
  int completed_ = 0;
  int failed_ = 0;
  bool shutDown_ = false;
};

}  // namespace harkwell
