// Measures the CPU the audio layer alone needs to play a 320 kbps MP3 at
// normal speed, in CPU seconds per minute of audio, with what the PulseAudio
// server spends meanwhile, beside `mpv --no-video` on the same file and null
// sink (its whole process, start-up included, and the server), in one run.
// The layer runs inside this program, without a window: the figure to hold
// against mpv is the whole program's (run_program_cpu_benchmark.sh); this
// one tells how much of it is the layer. Starts its own PulseAudio server;
// needs ffmpeg (to make the file), pulseaudio and mpv.
// Usage: audio_output_cpu_benchmark [seconds of audio, default 60]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/output/output_engine.h"
#ifdef HARKWELL_BENCH_WITH_DECODER
#include "audio/decode/ffmpeg_stream.h"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace harkwell::audio;

// Runs a program to its end; returns its exit status and its CPU seconds.
struct Finished {
  int status = -1;
  double cpuSeconds = 0.0;
};
Finished Run(const std::vector<std::string>& args, bool quiet = true) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  Finished result;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(nameEnd + 2));
  std::string field;
  double ticks = 0.0;
  for (int i = 0; i < 13 && fields >> field; ++i) {
    if (i >= 11) ticks += std::stod(field);  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

#ifndef HARKWELL_BENCH_WITH_DECODER
// Without the decoder: the MP3 decoded beforehand into memory (by ffmpeg), so
// only the output path is measured.
class FloatFileSource : public AudioSource {
 public:
  explicit FloatFileSource(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary | std::ios::ate);
    samples_.resize(in ? static_cast<std::size_t>(in.tellg()) / sizeof(float) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(samples_.data()), static_cast<std::streamsize>(samples_.size() * sizeof(float)));
  }
  StreamFormat Format() const override { return {44100, 2}; }
  std::size_t Read(float* out, std::size_t frames) override {
    const std::size_t left = (samples_.size() - next_) / 2;
    frames = std::min(frames, left);
    std::copy_n(samples_.data() + next_, frames * 2, out);
    next_ += frames * 2;
    return frames;
  }
  bool Ended() const override { return next_ >= samples_.size(); }

 private:
  std::vector<float> samples_;
  std::size_t next_ = 0;
};
#endif

std::shared_ptr<AudioSource> OpenSource(const fs::path& mp3, const fs::path& folder) {
#ifdef HARKWELL_BENCH_WITH_DECODER
  (void)folder;
  auto opened = FfmpegStream::Open(mp3.string(), nullptr);
  if (!opened.stream) return nullptr;
  return std::shared_ptr<AudioSource>(std::move(opened.stream));
#else
  const fs::path raw = folder / "decoded.f32";
  if (Run({"ffmpeg", "-y", "-i", mp3.string(), "-f", "f32le", "-ac", "2", "-ar", "44100", raw.string()}).status != 0) {
    return nullptr;
  }
  return std::make_shared<FloatFileSource>(raw);
#endif
}

// Plays `mp3` to the default device (the only sink) and returns CPU seconds.
double PlayWithLayer(const fs::path& mp3, const fs::path& folder) {
  auto source = OpenSource(mp3, folder);
  if (!source) return -1.0;
  const double before = OwnCpuSeconds();
  OutputEngine engine;
  // The program's default settings: BufferSize 500, UpdatePeriod 100.
  if (engine.Start(OutputEngine::kDefaultDevice, OutputConfig{500, 100}) != AudioError::Ok) return -1.0;
  CreatedStream created = engine.CreateStream(source);
  if (!created.stream) return -1.0;
  std::atomic<bool> ended{false};
  created.stream->AddEndSync([&] { ended = true; });
  created.stream->Play();
  while (!ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  created.stream.reset();
  return OwnCpuSeconds() - before;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  char pattern[] = "/tmp/harkwell-cpu-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  setenv("PULSE_RUNTIME_PATH", folder.c_str(), 1);
  setenv("PULSE_STATE_PATH", folder.c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + (folder / "native").string()).c_str(), 1);
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);

  const fs::path mp3 = folder / "music.mp3";
  const std::string signal = "aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1234*t)+0.05*random(0)|"
                             "0.3*sin(2*PI*660*t)+0.2*sin(2*PI*2345*t)+0.05*random(1):s=44100:d=" +
                             std::to_string(seconds);
  const Finished encoded = Run({"ffmpeg", "-y", "-f", "lavfi", "-i", signal, "-c:a", "libmp3lame", "-b:a", "320k",
                                mp3.string()});
  if (encoded.status != 0) {
    std::fprintf(stderr, "ffmpeg could not make the MP3\n");
    return 1;
  }
  const std::string socket = "module-native-protocol-unix auth-anonymous=1 socket=" + (folder / "native").string();
  if (Run({"pulseaudio", "-D", "--exit-idle-time=-1", "--disallow-exit", "-n", "--load=" + socket,
           "--load=module-null-sink sink_name=bench norewinds=1 sink_properties=device.description=Bench"})
          .status != 0) {
    std::fprintf(stderr, "pulseaudio did not start\n");
    return 1;
  }
  pid_t server = -1;
  std::ifstream(folder / "pid") >> server;

  const double serverBefore = ProcessCpuSeconds(server);
  const double layerCpu = PlayWithLayer(mp3, folder);
  const double serverWithLayer = ProcessCpuSeconds(server) - serverBefore;
  const double serverBeforeMpv = ProcessCpuSeconds(server);
  const Finished mpv = Run({"mpv", "--no-video", "--no-config", "--no-terminal", "--ao=pulse",
                            "--audio-device=pulse/bench", mp3.string()});
  const double serverWithMpv = ProcessCpuSeconds(server) - serverBeforeMpv;
  if (server > 0) kill(server, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  fs::remove_all(folder);

  if (layerCpu < 0.0) {
    std::fprintf(stderr, "the layer could not play the file\n");
    return 1;
  }
  const double minutes = seconds / 60.0;
#ifdef HARKWELL_BENCH_WITH_DECODER
  const char* path = "FFmpeg decoder + output";
#else
  const char* path = "output only (MP3 decoded beforehand)";
#endif
  std::printf("320 kbps MP3, %d s, PulseAudio null sink, CPU seconds per minute of audio\n", seconds);
  std::printf("  harkwell layer alone, in process (%s): %.3f + server %.3f\n", path, layerCpu / minutes,
              serverWithLayer / minutes);
  if (mpv.status == 0) {
    std::printf("  mpv --no-video, whole process with start-up (reference): %.3f + server %.3f\n",
                mpv.cpuSeconds / minutes, serverWithMpv / minutes);
    std::printf("  (the budget is the whole program's: benchmarks/audio_output/run_program_cpu_benchmark.sh)\n");
  } else {
    std::printf("  mpv did not run (status %d): no reference\n", mpv.status);
  }
  return 0;
}
