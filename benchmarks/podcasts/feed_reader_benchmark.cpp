// A 5,000-item feed (about 10 MB) read into episodes the way a feed load does
// it (bytes decoded, items read), beside one memchr pass over the same bytes
// counting '<', the floor of any reader. Budgets: under 150 ms; peak memory
// under 4x the body; twice the feed at most 2.2x the time.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "generated_feed.h"
#include "podcasts/feed_encoding.h"
#include "podcasts/feed_reader.h"

namespace {

// Live and peak heap bytes, counted by the program's own operator new.
std::atomic<std::size_t> liveBytes = 0;
std::atomic<std::size_t> peakBytes = 0;

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t live = liveBytes += malloc_usable_size(block);
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  liveBytes -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }

namespace {

constexpr int kItems = 5000;
constexpr int kRuns = 15;
constexpr double kBudgetMs = 150.0;
constexpr double kMemoryBudget = 4.0;
constexpr double kLinearityBudget = 2.2;

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  double readMs = 0;
  double scanMs = 0;
  double memoryRatio = 0;
  std::size_t episodes = 0;
};

Figures MeasureOnce(const std::string& body) {
  Figures figures;
  // The body as a fetch hands it over: a string of its own.
  std::string received = body;
  const std::size_t before = liveBytes;
  peakBytes = before;
  auto start = std::chrono::steady_clock::now();
  const harkwell::Feed feed =
      harkwell::ReadFeed(harkwell::DecodeDocumentBytes(std::move(received)), "https://example.com/feed");
  figures.readMs = MsSince(start);
  // The body itself counts: it is what the fetch holds while the feed is read.
  figures.memoryRatio = static_cast<double>(peakBytes - before + body.size()) / static_cast<double>(body.size());
  figures.episodes = feed.episodes.size();
  start = std::chrono::steady_clock::now();
  std::size_t tags = 0;
  const char* end = body.data() + body.size();
  for (const char* at = body.data(); (at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)))) != nullptr; ++at) {
    ++tags;
  }
  figures.scanMs = MsSince(start);
  if (tags == 0) std::printf("no tags?\n");
  return figures;
}

}  // namespace

int main() {
#ifndef NDEBUG
  std::printf("note: a debug build (no NDEBUG): configure with -DCMAKE_BUILD_TYPE=Release for the budgets\n");
#endif
  const std::string body = harkwell::bench::GeneratedFeed(kItems);
  const std::string doubled = harkwell::bench::GeneratedFeed(2 * kItems);
  // The two sizes alternate, so a busy machine slows both alike.
  std::vector<double> reads, scans, ratios, scanRatios;
  double memoryRatio = 0;
  std::size_t episodes = 0;
  for (int run = 0; run < kRuns; ++run) {
    const Figures one = MeasureOnce(body);
    const Figures two = MeasureOnce(doubled);
    reads.push_back(one.readMs);
    scans.push_back(one.scanMs);
    ratios.push_back(two.readMs / one.readMs);
    scanRatios.push_back(two.scanMs / one.scanMs);
    memoryRatio = std::max({memoryRatio, one.memoryRatio, two.memoryRatio});
    episodes = one.episodes;
  }
  std::printf("feed of %d items, %.1f MB: %zu episodes read in median %.1f ms (budget %.0f ms); "
              "memchr '<' scan of the same bytes %.2f ms\n",
              kItems, static_cast<double>(body.size()) / 1e6, episodes, Median(reads), kBudgetMs, Median(scans));
  std::printf("peak heap while reading: %.2fx the body (budget %.1fx)\n", memoryRatio, kMemoryBudget);
  std::printf("feed of %d items, %.1f MB: median %.2fx the time of half (budget %.1fx); memchr scan %.2fx\n",
              2 * kItems, static_cast<double>(doubled.size()) / 1e6, Median(ratios), kLinearityBudget,
              Median(scanRatios));
  return 0;
}
