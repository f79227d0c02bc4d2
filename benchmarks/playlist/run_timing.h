// Wall-clock timing for the playlist budgets: a stopwatch and the median/worst
// summary of a series of runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace harkwell::bench {

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct RunSummary {
  double medianMs = 0;
  double worstMs = 0;
};

inline RunSummary Summarize(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  const std::size_t middle = ms.size() / 2;
  const double median = ms.size() % 2 == 1 ? ms[middle] : (ms[middle - 1] + ms[middle]) / 2;
  return {median, ms.back()};
}

inline void PrintRuns(const char* what, const RunSummary& runs) {
  std::printf("%-44s median %8.2f ms  worst %8.2f ms\n", what, runs.medianMs, runs.worstMs);
}

// Figures from a debug or sanitizer build say nothing about the budgets.
inline void NoteUnoptimisedBuild() {
#ifndef NDEBUG
  std::printf("note: a debug build (no NDEBUG): configure with -DCMAKE_BUILD_TYPE=Release for the budgets\n");
#endif
}

}  // namespace harkwell::bench
