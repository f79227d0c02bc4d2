// A FLAC file with 10,000 Vorbis comments (and one with 40,000, to show the
// work is linear) opened as the player opens a local file, beside the same
// file with its usual handful of comments in the same run; then the same with
// the first look into the comment block (what the tag reader does for the
// title). Budget: the 10,000-comment file opens within 2x the plain one.
// Figures are the opening thread's CPU time (the machine's load changes it
// least), best and median.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "audio/decode/stream_factory.h"
#include "audio_decode/flac_comment_file.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBudgetRatio = 2.0;

std::string ReadFile(const fs::path& path) {
  std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::vector<std::string> Comments(int count) {
  std::vector<std::string> comments = {"TITLE=Many Notes", "ARTIST=Ann Example", "ALBUM=Benchmarks"};
  for (int index = 0; index < count; ++index) {
    comments.push_back("NOTE" + std::to_string(index) + "=a comment of the kind taggers pile up " + std::to_string(index));
  }
  return comments;
}

double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct OpenTimes {
  double bestMs = 0;
  double medianMs = 0;
};

// CPU milliseconds to open the file (and, with `lookIn`, take its comment
// block's bytes).
OpenTimes TimeOpens(const fs::path& path, int runs, bool lookIn, std::size_t& comments) {
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    const double start = ThreadCpuMs();
    const auto opened = harkwell::audio::OpenFileStream(path);
    std::optional<std::string> bytes;
    if (opened && lookIn) bytes = opened.stream->TagBytes(harkwell::audio::TagType::VorbisComment);
    ms.push_back(ThreadCpuMs() - start);
    if (opened && !lookIn) bytes = opened.stream->TagBytes(harkwell::audio::TagType::VorbisComment);
    comments = bytes ? static_cast<std::size_t>(std::count(bytes->begin(), bytes->end(), '\0') - 1) : 0;
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
#ifndef NDEBUG
  std::printf("note: a debug build (no NDEBUG): configure with -DCMAKE_BUILD_TYPE=Release for the budget\n");
#endif
  const char* temporary = std::getenv("TMPDIR");
  const fs::path folder = fs::path(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") /
                          "harkwell-flac-comments-bench";
  fs::create_directories(folder);
  const fs::path plain = folder / "plain.flac";
  const std::string command = "ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=duration=180 -ac 2 -c:a flac '" +
                              plain.string() + "'";
  if (std::system(command.c_str()) != 0) return 1;
  const std::string flac = ReadFile(plain);
  const auto withThree = harkwell::audio::test::WithFlacComments(flac, Comments(0));
  const auto withTenThousand = harkwell::audio::test::WithFlacComments(flac, Comments(10000));
  const auto withFortyThousand = harkwell::audio::test::WithFlacComments(flac, Comments(40000));
  if (!withThree || !withTenThousand || !withFortyThousand) return 1;
  const std::pair<const char*, const std::string*> files[] = {
      {"three.flac", &*withThree}, {"ten-thousand.flac", &*withTenThousand}, {"forty-thousand.flac", &*withFortyThousand}};
  for (const auto& [name, bytes] : files) std::ofstream(folder / name, std::ios::binary) << *bytes;

  std::printf("3-minute FLAC, %d opens each (warm cache), CPU ms of the opening thread\n", runs);
  OpenTimes openReference;
  OpenTimes openTenThousand;
  for (const bool lookIn : {false, true}) {
    std::printf(lookIn ? "open and the first look into the comment block:\n" : "open:\n");
    OpenTimes reference;
    for (const auto& [name, bytes] : files) {
      std::size_t comments = 0;
      const OpenTimes times = TimeOpens(folder / name, runs, lookIn, comments);
      if (reference.medianMs == 0) reference = times;
      if (!lookIn && reference.medianMs == times.medianMs) openReference = times;
      if (!lookIn && comments > 10000 && comments < 20000) openTenThousand = times;
      std::printf("  %6zu comments (%-21s best %7.3f ms (%5.2fx), median %7.3f ms (%5.2fx the plain file)\n",
                  comments, (std::string(name) + "):").c_str(), times.bestMs, times.bestMs / reference.bestMs,
                  times.medianMs, times.medianMs / reference.medianMs);
    }
  }
  std::printf("budget: 10,000 comments open within %.0fx the plain file: %s\n", kBudgetRatio,
              openTenThousand.medianMs <= kBudgetRatio * openReference.medianMs ? "within" : "OVER BUDGET");
  fs::remove_all(folder);
  return 0;
}
