// What the update's download thread and the progress dialog share: byte
// counts written by the thread, the cancel request written by the dialog, and
// the end. Single atomic words, no lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace harkwell {

struct DownloadProgress {
  std::atomic<std::uint64_t> receivedBytes{0};
  std::atomic<std::uint64_t> totalBytes{0};  // 0 while unknown
  std::atomic<bool> cancel{false};
  // Set by the thread once it has nothing more to do (downloaded, checked and
  // unpacked, or failed, or cancelled); the dialog then closes.
  std::atomic<bool> finished{false};
};

}  // namespace harkwell
