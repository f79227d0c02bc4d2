// The sink listener: parec writes the monitor into a named pipe, the reader
// thread cuts it into windows and stamps the first window of the awaited tone.
#include "sink_monitor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "support_fakes/pulse_server.h"

namespace harkwell::bench {

namespace {
std::int64_t NowNs() { return SinkMonitor::Clock::now().time_since_epoch().count(); }
}  // namespace

// Setting stopping_ before parec is stopped matters. Once parec exits, the reader's zero-byte read
// no longer looks like "parec still connecting", so ReadLoop leaves and the join returns.
SinkMonitor::~SinkMonitor() {
  // parec's exit closes the pipe, which ends the reader.
  stopping_ = true;
  harkwell::testing::StopProcess(recorder_);
  if (reader_.joinable()) reader_.join();
}

bool SinkMonitor::Start(const std::string& sink, const std::filesystem::path& folder) {
  const std::filesystem::path pipe = folder / "monitor.pipe";
  // mkfifo fails if the pipe already exists, so Start returns false on a folder that already holds
  // monitor.pipe.
  if (::mkfifo(pipe.c_str(), 0600) != 0) return false;
  // The read end first: posix_spawn holds us until the child has run exec,
  // and the child's open of the write end waits for a reader.
  const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  // O_NONBLOCK lets this open return before any writer exists. Without it, this open and parec's
  // open of the write end would each wait for the other.
  if (fd < 0) return false;
  recorder_ = harkwell::testing::Spawn({"parec", "--device=" + sink + ".monitor", "--format=float32le",
                                        "--rate=" + std::to_string(kRateHz), "--channels=" + std::to_string(kChannels),
                                        "--raw", "--latency-msec=5"},
                                       pipe);
  // The read end is closed on a failed spawn, but the fifo file stays in the folder.
  if (recorder_ < 0) {
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Set to the largest value so the reader's first bound always replaces it; after that it is only
  // ever lowered.
  anchorNs_ = std::numeric_limits<std::int64_t>::max();
  // The reader takes the descriptor by value and closes it when its loop ends.
  reader_ = std::thread([this, fd] { ReadLoop(fd); });
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  // Waits for kRateHz / 5 = 8820 frames (0.2 s). Because frames advance 256 at a time, that means
  // 35 windows (8960 frames), which gives the anchor that many reads to settle.
  while (framesRead_.load() < kRateHz / 5) {
    // On timeout, parec and the reader are left running; the destructor stops them.
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void SinkMonitor::ReadLoop(int fd) {
  constexpr std::size_t kWindowBytes = kWindowFrames * kChannels * sizeof(float);
  std::vector<float> window(kWindowFrames * kChannels);
  std::size_t filled = 0;
  for (;;) {
    const ssize_t got = ::read(fd, reinterpret_cast<char*>(window.data()) + filled, kWindowBytes - filled);
    if (got < 0 && errno == EINTR) continue;
    // Only before any byte has arrived and before shutdown is a zero-byte read treated as parec
    // not having opened its end yet; it is polled every 2 ms.
    if (got == 0 && framesRead_.load() == 0 && filled == 0 && !stopping_) {  // parec is still connecting
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    // End of file after data, or a read error, ends the loop.
    if (got <= 0) break;
    // The time is taken right after the read, so the bound below is as tight as possible.
    const std::int64_t nowNs = NowNs();
    filled += static_cast<std::size_t>(got);
    const std::size_t wholeFrames = filled / (kChannels * sizeof(float));
    const std::int64_t total = framesRead_.load() + static_cast<std::int64_t>(wholeFrames);
    // Frames that have arrived cannot have been played after now, so frame 0 was played at or
    // before now minus their duration. For example, 441 frames give now − 10,000,000 ns.
    const std::int64_t bound = nowNs - total * 1'000'000'000 / kRateHz;
    // This load and store are not one atomic step; only this thread writes anchorNs_.
    if (bound < anchorNs_.load()) anchorNs_.store(bound);
    if (filled < kWindowBytes) continue;
    const std::int64_t first = framesRead_.load();
    // framesRead_ advances before Examine, so Start's wait sees progress even while a window is
    // being classified.
    framesRead_.store(first + static_cast<std::int64_t>(kWindowFrames));
    Examine(window.data(), first);
    filled = 0;
  }
  ::close(fd);
}

void SinkMonitor::Examine(const float* window, std::int64_t firstFrame) {
  const Tone awaited = awaited_.load(std::memory_order_acquire);
  if (awaited == Tone::None || ClassifyTone(window, kWindowFrames, kChannels, kRateHz) != awaited) return;
  // A window starting at frame 44100 maps to anchorNs_ + 1 s.
  const std::int64_t playedNs = anchorNs_.load() + firstFrame * 1'000'000'000 / kRateHz;
  // A matching window played before the time given to Await is ignored.
  if (playedNs < watchFromNs_.load()) return;
  // Clearing awaited_ means only the first matching window is stamped for each Await.
  awaited_.store(Tone::None);
  heardNs_.store(playedNs, std::memory_order_release);
}

// heardNs_ and watchFromNs_ are stored before the release store of awaited_. A reader that
// acquires the new tone therefore sees the cleared stamp and the new start time.
void SinkMonitor::Await(Tone tone, Clock::time_point from) {
  heardNs_.store(0);
  watchFromNs_.store(from.time_since_epoch().count());
  awaited_.store(tone, std::memory_order_release);
}

std::optional<SinkMonitor::Clock::time_point> SinkMonitor::WaitHeard(std::chrono::milliseconds timeout) const {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    const std::int64_t ns = heardNs_.load(std::memory_order_acquire);
    // Zero means not yet heard. The value is polled every 0.5 ms until the deadline.
    if (ns != 0) return Clock::time_point(Clock::duration(ns));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return std::nullopt;
}

}  // namespace harkwell::bench
