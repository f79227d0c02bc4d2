// Measures the process CPU time of playing a music-like signal through the
// output layer (SDL's disk driver, real-time paced, writing to /dev/null),
// first alone and then while recording it to MP3 at 192 kbit/s, in one run.
// Usage: audio_recording_cpu_benchmark [seconds per phase, default 20]
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "audio/output/output_engine.h"
#include "audio/recording/recorder.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace harkwell::audio;

constexpr int kRate = 44100;

// Ten seconds of chords over noise, looped: busy enough that the MP3 encoder
// works as it does on music, cheap enough that the source costs nothing.
class LoopSource : public AudioSource {
 public:
  // Holds 10 s of interleaved stereo, 10 × 44100 × 2 = 882000 floats, all generated here so that
  // Read only copies; the fixed seed 7 gives the same noise on every run.
  LoopSource() : samples_(static_cast<std::size_t>(10 * kRate) * 2) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    const double chords[4][3] = {{220, 277.2, 329.6}, {196, 246.9, 293.7}, {174.6, 220, 261.6}, {196, 246.9, 311.1}};
    for (std::size_t f = 0; f < samples_.size() / 2; ++f) {
      const double t = static_cast<double>(f) / kRate;
      // Picks the chord as t / 2.5 truncated, modulo 4, so each chord lasts 2.5 s and all four fit
      // once in the 10 s loop; t = 6.0 gives index 2.
      const auto& chord = chords[static_cast<std::size_t>(t / 2.5) % 4];
      double left = 0.0;
      double right = 0.0;
      for (int n = 0; n < 3; ++n) {
        for (int harmonic = 1; harmonic <= 4; ++harmonic) {
          // Four harmonics per note, each at amplitude 1 / (6h): 1/6, 1/12, 1/18, 1/24.
          const double v = std::sin(2.0 * std::numbers::pi * chord[n] * harmonic * t) / (harmonic * 6.0);
          // The first note is full on the left, the third full on the right, and every other
          // contribution is at 0.6, so the two channels differ.
          left += v * (n == 0 ? 1.0 : 0.6);
          right += v * (n == 2 ? 1.0 : 0.6);
        }
      }
      samples_[f * 2] = static_cast<float>(left) + noise(random);
      samples_[f * 2 + 1] = static_cast<float>(right) + noise(random);
    }
  }
  StreamFormat Format() const override { return {kRate, 2}; }
  // Always returns the full `frames`, wrapping next_ modulo the loop length, so the stream never
  // runs dry and Ended can stay false.
  std::size_t Read(float* out, std::size_t frames) override {
    const std::size_t loopFrames = samples_.size() / 2;
    for (std::size_t f = 0; f < frames; ++f, next_ = (next_ + 1) % loopFrames) {
      out[f * 2] = samples_[next_ * 2];
      out[f * 2 + 1] = samples_[next_ * 2 + 1];
    }
    return frames;
  }
  bool Ended() const override { return false; }

 private:
  std::vector<float> samples_;
  std::size_t next_ = 0;
};

// CPU time summed over every thread of the process, so the output engine's and the recorder's
// threads are counted, not only this one.
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Share of one core the process used over `seconds` of wall time.
double MeasureCorePercent(double seconds) {
  const double cpuStart = ProcessCpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  // The sleeping main thread costs almost nothing, so the CPU delta is the engine's. Dividing by
  // the measured wall time rather than `seconds` allows for an overrunning sleep: 0.4 s of CPU
  // over 20 s is 2 %.
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  // Set before the engine starts, so they are already in the environment when the output device is
  // opened.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  OutputEngine engine;
  if (engine.Start(OutputEngine::kDefaultDevice) != AudioError::Ok) {
    std::fprintf(stderr, "no output device\n");
    return 1;
  }
  CreatedStream created = engine.CreateStream(std::make_shared<LoopSource>());
  if (!created.stream) return 1;
  created.stream->Play();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // past the start-up work

  // First phase: the same stream playing, with no recorder attached yet.
  const double playbackPercent = MeasureCorePercent(seconds);

  const fs::path folder = fs::temp_directory_path() / "harkwell-recording-benchmark";
  harkwell::Settings settings;
  settings.recordingPath = folder.string();
  settings.recordingFormat = 1;
  settings.recordingBitrateKbps = 192;
  // The first two callbacks ignore their text and the third prints it to stderr; the fourth is
  // left empty.
  harkwell::audio::Recorder recorder({[](std::string_view) {}, [](std::string_view) {},
                                      [](std::string_view t) { std::fprintf(stderr, "%.*s\n", static_cast<int>(t.size()), t.data()); },
                                      {}});
  // No recording is running yet, so the toggle starts one; the IsRecording check ends the run if
  // it did not start.
  recorder.ToggleRecording(created.stream.get(), settings);
  if (!recorder.IsRecording()) return 1;
  const double recordingPercent = MeasureCorePercent(seconds);
  // Stopped before the file's size is read and before its folder is removed.
  recorder.StopRecording();
  const auto bytes = fs::file_size(recorder.FilePath());
  fs::remove_all(folder);

  std::printf("playback alone:             %6.2f %% of one core\n", playbackPercent);
  std::printf("playback + MP3 192 kbit/s:  %6.2f %% of one core\n", recordingPercent);
  std::printf("recording costs:            %6.2f %% of one core (budget 5 %%)\n", recordingPercent - playbackPercent);
  // Average bitrate is bytes × 8 / seconds / 1000; 480000 bytes over 20 s gives 192 kbit/s.
  std::printf("(%.0f s per phase; %ju bytes of MP3, %.0f kbit/s; %ju frames dropped)\n", seconds,
              static_cast<std::uintmax_t>(bytes), static_cast<double>(bytes) * 8.0 / seconds / 1000.0,
              static_cast<std::uintmax_t>(recorder.DroppedFrames()));
  return 0;
}
