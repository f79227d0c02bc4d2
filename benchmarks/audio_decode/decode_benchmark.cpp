// Measures the decoding budgets and prints each figure beside its reference
// from the same run: throughput against `ffmpeg -i FILE -f null -` on one-hour
// MP3, FLAC and Opus files, and the median time to open a local MP3 or seek a
// one-hour MP3 to a random point and have the first block decoded.
// The one-hour files are made once into $TMPDIR/harkwell-decode-bench.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio/decode/stream_factory.h"

namespace {

using Clock = std::chrono::steady_clock;
using harkwell::audio::OpenFileStream;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::filesystem::path MakeHourFile(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& codec) {
  auto path = folder / name;
  if (std::filesystem::exists(path)) return path;
  std::printf("making %s (once)...\n", path.c_str());
  std::fflush(stdout);
  // Music-like enough for the codecs: a tone over quiet noise, stereo.
  std::string command =
      "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i sine=frequency=440:duration=3600:sample_rate=44100 "
      "-f lavfi -i anoisesrc=duration=3600:amplitude=0.05:sample_rate=44100 -filter_complex amix=inputs=2 -ac 2 " +
      codec + " '" + (folder / ("partial-" + name)).string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "ffmpeg failed for %s\n", name.c_str());
    std::exit(1);
  }
  std::filesystem::rename(folder / ("partial-" + name), path);
  return path;
}

// CPU seconds (user + system) used so far by this process or by its finished
// children: on a shared machine these depend far less on the load than wall time.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double OurDecodeCpuSeconds(const std::filesystem::path& path, std::int64_t& frames) {
  double start = CpuSeconds(RUSAGE_SELF);
  auto opened = OpenFileStream(path);
  if (!opened) return -1;
  std::vector<float> block(4096 * static_cast<std::size_t>(opened.stream->Format().channels));
  frames = 0;
  while (std::size_t got = opened.stream->Read(block.data(), 4096)) frames += static_cast<std::int64_t>(got);
  return CpuSeconds(RUSAGE_SELF) - start;
}

double FfmpegDecodeCpuSeconds(const std::filesystem::path& path) {
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i '" + path.string() + "' -f null -";
  double start = CpuSeconds(RUSAGE_CHILDREN);
  if (std::system(command.c_str()) != 0) return -1;
  return CpuSeconds(RUSAGE_CHILDREN) - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double OpenFirstBlockMs(const std::filesystem::path& path) {
  std::vector<double> times;
  std::vector<float> block(4096 * 2);
  for (int i = 0; i < 41; ++i) {
    auto start = Clock::now();
    auto opened = OpenFileStream(path);
    if (!opened || opened.stream->Read(block.data(), 4096) == 0) return -1;
    times.push_back(Seconds(Clock::now() - start) * 1000);
  }
  return Median(times);
}

double SeekFirstBlockMs(const std::filesystem::path& path) {
  auto opened = OpenFileStream(path);
  if (!opened) return -1;
  std::mt19937_64 random(42);
  std::uniform_int_distribution<std::int64_t> target(0, *opened.stream->LengthFrames() - 44100);
  std::vector<double> times;
  std::vector<float> block(4096 * 2);
  for (int i = 0; i < 101; ++i) {
    auto start = Clock::now();
    if (!opened.stream->Seek(target(random)) || opened.stream->Read(block.data(), 4096) == 0) return -1;
    times.push_back(Seconds(Clock::now() - start) * 1000);
  }
  return Median(times);
}

}  // namespace

int main() {
  auto folder = std::filesystem::temp_directory_path() / "harkwell-decode-bench";
  std::filesystem::create_directories(folder);
  struct File {
    const char* label;
    std::filesystem::path path;
  };
  const File files[] = {
      {"MP3 CBR 192k", MakeHourFile(folder, "hour-cbr.mp3", "-c:a libmp3lame -b:a 192k")},
      {"MP3 VBR V2", MakeHourFile(folder, "hour-vbr.mp3", "-c:a libmp3lame -q:a 2")},
      {"FLAC", MakeHourFile(folder, "hour.flac", "-c:a flac")},
      {"Opus 128k", MakeHourFile(folder, "hour.opus", "-c:a libopus -b:a 128k")},
  };

  std::printf("\nDecoding a one-hour file (CPU seconds, best of two; lower is better)\n");
  std::printf("%-14s %10s %10s %12s\n", "file", "Harkwell", "ffmpeg", "ffmpeg/ours");
  for (const File& file : files) {
    std::int64_t frames = 0;
    double ours = 1e9;
    double reference = 1e9;
    for (int round = 0; round < 2; ++round) {
      ours = std::min(ours, OurDecodeCpuSeconds(file.path, frames));
      reference = std::min(reference, FfmpegDecodeCpuSeconds(file.path));
    }
    std::printf("%-14s %10.2f %10.2f %11.2fx  (%.0fx real time, %lld frames)\n", file.label, ours, reference,
                reference / ours, 3600.0 / ours, static_cast<long long>(frames));
  }

  std::printf("\nMedian milliseconds (budget 15 ms)\n");
  for (const File& file : files) {
    std::printf("%-14s open + first block %7.2f ms   seek + first block %7.2f ms\n", file.label,
                OpenFirstBlockMs(file.path), SeekFirstBlockMs(file.path));
  }
  return 0;
}
