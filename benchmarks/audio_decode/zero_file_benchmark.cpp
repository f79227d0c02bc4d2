// An unfinished download: a 2 GB file of zeros (sparse) named like a song,
// opened as the player opens a local file. Each open runs in a child process,
// so its wall time and its peak memory are its own. Budget: the answer
// ("Unsupported file format") within 2 s and 64 MB. Reference, same run: the
// same open of a real three-minute MP3.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/decode/stream_factory.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBudgetSeconds = 2.0;
constexpr double kBudgetMegabytes = 64.0;

struct ChildOpen {
  double seconds = -1;
  double cpuSeconds = -1;  // the child's user + system time: what the load changes least
  double peakMegabytes = -1;
  int error = -1;
};

// Opens `path` in a child; the child reports its time and error code through a pipe.
ChildOpen OpenInChild(const fs::path& path) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const auto start = std::chrono::steady_clock::now();
    const auto opened = harkwell::audio::OpenFileStream(path);
    const double report[2] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                              static_cast<double>(opened.error)};
    [[maybe_unused]] const ssize_t sent = ::write(pipeEnds[1], report, sizeof report);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  double report[2] = {-1, -1};
  const bool got = ::read(pipeEnds[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
  ::close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!got) return {};
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {report[0], toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0,
          static_cast<int>(report[1])};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
#ifndef NDEBUG
  std::printf("note: a debug build (no NDEBUG): configure with -DCMAKE_BUILD_TYPE=Release for the budget\n");
#endif
  const char* temporary = std::getenv("TMPDIR");
  const fs::path folder = fs::path(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") /
                          "harkwell-zero-file-bench";
  fs::create_directories(folder);
  const fs::path song = folder / "song.mp3";
  if (!fs::exists(song)) {
    const std::string command = "ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=duration=180 -ac 2 -b:a 192k '" +
                                song.string() + "'";
    if (std::system(command.c_str()) != 0) return 1;
  }
  std::vector<fs::path> downloads;
  for (const char* name : {"download.mp3", "download.flac", "download.m4a"}) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::trunc).close();
    fs::resize_file(path, std::uintmax_t{2} << 30);  // sparse: no disk used
    downloads.push_back(path);
  }

  std::printf("%d runs each, every open in a fresh child process; figures are medians (peak memory: the child's)\n",
              runs);
  const auto measure = [&](const fs::path& path, const char* label) {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<double> megabytes;
    int error = -1;
    for (int run = 0; run < runs; ++run) {
      const ChildOpen open = OpenInChild(path);
      seconds.push_back(open.seconds);
      cpuSeconds.push_back(open.cpuSeconds);
      megabytes.push_back(open.peakMegabytes);
      error = open.error;
    }
    std::printf("%-40s %7.3f s (CPU %6.3f s)  %7.1f MB  (error code %d)\n", label, Median(seconds),
                Median(cpuSeconds), Median(megabytes), error);
    return std::pair{Median(seconds), Median(megabytes)};
  };
  const auto reference = measure(song, "real 3-minute MP3 (reference):");
  bool within = true;
  for (const fs::path& path : downloads) {
    const std::string label = "2 GB of zeros, " + path.filename().string() + ":";
    const auto [seconds, megabytes] = measure(path, label.c_str());
    within = within && seconds < kBudgetSeconds && megabytes < kBudgetMegabytes;
    std::printf("%-40s %+7.3f s  %+7.1f MB beside the reference\n", "", seconds - reference.first,
                megabytes - reference.second);
  }
  std::printf("budget %.0f s and %.0f MB: %s\n", kBudgetSeconds, kBudgetMegabytes, within ? "within" : "OVER BUDGET");
  for (const fs::path& path : downloads) fs::remove(path);
  return 0;
}
