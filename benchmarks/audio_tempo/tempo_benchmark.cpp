// Real-time factor of each tempo processor at tempo +50 % and at pitch +3
// semitones, printed beside SoundTouch and Rubber Band R2 and R3 at the same
// settings and measured in the same run, plus the pitch error of each on a
// pure tone; then the quality of each at tempo +50 % on the same signals:
// pre-echo before the attacks of a gated tone, energy off the partials of a
// steady chord, and the log-spectral distance to the input for speech (made
// by espeak-ng, when it is installed) and for plucked music. Ends with the
// stretcher's budgets: its default preset at least 5x faster than R3 with a
// pitch error and a pre-echo no worse. Exit status 1 when one is missed.

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

// Passed to posix_spawnp in RunQuietly, so each child gets this process's environment.
extern char** environ;

#include "audio/tempo/signalsmith_processor.h"
#include "audio/tempo/soundtouch_processor.h"
#include "audio/tempo/speedy_processor.h"
#include "audio_tempo/stretch_quality.h"

namespace harkwell::audio {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Length of Music(); RealTimeFactor divides it by the elapsed time, so only a signal of exactly
// this length gives a true factor.
constexpr double kSeconds = 30.0;
// One block size for both our processors' Read calls and Rubber Band's process calls, so every
// engine runs at the same granularity.
constexpr std::size_t kBlockFrames = 1024;

// Serves frames from a vector held by reference, not by copy, so that vector must outlive the
// stream.
class BufferStream final : public DecodingStream {
 public:
  explicit BufferStream(const std::vector<float>& samples) : samples_(samples) {}
  StreamFormat Format() const override { return {kRate, kChannels}; }
  std::size_t Read(float* interleaved, std::size_t frames) override {
    const std::size_t total = samples_.size() / kChannels;
    // Returns at most what remains, and 0 once the end is reached.
    const std::size_t count = std::min(frames, total - position_);
    if (count > 0) {
      std::memcpy(interleaved, samples_.data() + position_ * kChannels,
                  count * kChannels * sizeof(float));
    }
    position_ += count;
    return count;
  }
  bool Ended() const override { return position_ * kChannels >= samples_.size(); }
  std::optional<std::int64_t> LengthFrames() const override {
    return static_cast<std::int64_t>(samples_.size() / kChannels);
  }
  std::int64_t PositionFrames() const override { return static_cast<std::int64_t>(position_); }
  bool Seek(std::int64_t frame) override {
    position_ = static_cast<std::size_t>(frame);
    return true;
  }

 private:
  const std::vector<float>& samples_;
  std::size_t position_ = 0;
};

// A chord of harmonic tones with a little noise: something like music.
std::vector<float> Music() {
  // 30 s × 44100 × 2 channels = 2646000 floats.
  std::vector<float> samples(static_cast<std::size_t>(kSeconds * kRate) * kChannels);
  std::uint32_t noise = 1;
  for (std::size_t frame = 0; frame < samples.size() / kChannels; ++frame) {
    const double t = static_cast<double>(frame) / kRate;
    double value = 0.0;
    for (const double root : {220.0, 277.18, 329.63}) {
      for (int harmonic = 1; harmonic <= 6; ++harmonic) {
        value += 0.04 / harmonic * std::sin(2.0 * std::numbers::pi * root * harmonic * t);
      }
    }
    // One step of a 32-bit linear congruential generator; the unsigned arithmetic wraps modulo
    // 2^32.
    noise = noise * 1664525u + 1013904223u;
    // The top 24 bits scaled to [0, 1), minus 0.5, times 0.01: uniform noise within ±0.005.
    value += 0.01 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
    samples[frame * kChannels] = static_cast<float>(value);
    // The right channel is 0.8 times the left: correlated but not identical.
    samples[frame * kChannels + 1] = static_cast<float>(value * 0.8);
  }
  return samples;
}

std::vector<float> Tone(double hz, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate) * kChannels);
  for (std::size_t frame = 0; frame < samples.size() / kChannels; ++frame) {
    const auto value = static_cast<float>(
        0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(frame) / kRate));
    samples[frame * kChannels] = value;
    samples[frame * kChannels + 1] = value;
  }
  return samples;
}

// Rising zero crossings of the left channel over the middle of the signal.
double MeasureFrequency(const std::vector<float>& interleaved) {
  const std::size_t frames = interleaved.size() / kChannels;
  bool armed = false;
  double first = -1.0;
  double last = -1.0;
  long crossings = 0;
  // Only the middle three fifths are scanned, skipping the engines' start-up and flushed tail; 4 s
  // of tone is 176400 frames, scanned from 35281 to 141119.
  for (std::size_t frame = frames / 5 + 1; frame < frames * 4 / 5; ++frame) {
    const float before = interleaved[(frame - 1) * kChannels];
    const float now = interleaved[frame * kChannels];
    // A crossing counts only after the signal has dipped below -0.1, so jitter around zero cannot
    // add extra crossings.
    if (before < -0.1f) armed = true;
    if (armed && before < 0.0f && now >= 0.0f) {
      // Linear interpolation of the fractional crossing point: before = -0.2 and now = 0.2 place
      // it half a frame after frame - 1.
      const double when = static_cast<double>(frame - 1) + before / (before - now);
      if (first < 0.0) first = when;
      last = when;
      ++crossings;
      armed = false;
    }
  }
  // crossings - 1 whole periods lie between the first and the last crossing: 100 crossings
  // spanning 9900 frames give 99 × 44100 / 9900 = 441 Hz.
  return crossings < 2 ? 0.0 : static_cast<double>(crossings - 1) * kRate / (last - first);
}

using Engine = std::function<std::vector<float>(const std::vector<float>&, float tempoPercent,
                                                float semitones)>;

// Applies tempo and pitch before Open, then reads block by block until a short block, which is
// taken as the end of the output.
std::vector<float> RunProcessor(TempoProcessor& processor, const std::vector<float>& input,
                                float tempoPercent, float semitones) {
  processor.SetTempo(tempoPercent);
  processor.SetPitch(semitones);
  std::unique_ptr<DecodingStream> source = std::make_unique<BufferStream>(input);
  // A failed Open yields an empty vector, which RealTimeFactor reports as 0.
  if (!processor.Open(source)) return {};
  std::vector<float> output;
  // Room for twice the input, so output up to that length is gathered without reallocating inside
  // the timed run.
  output.reserve(input.size() * 2);
  std::vector<float> block(kBlockFrames * kChannels);
  for (;;) {
    const std::size_t got = processor.Read(block.data(), kBlockFrames);
    output.insert(output.end(), block.begin(),
                  block.begin() + static_cast<std::ptrdiff_t>(got * kChannels));
    // A full block always leads to another Read, so an output that is an exact multiple of the
    // block size ends on a read of zero frames.
    if (got < kBlockFrames) break;
  }
  return output;
}

std::vector<float> RunRubberBand(RubberBand::RubberBandStretcher::Options engine,
                                 const std::vector<float>& input, float tempoPercent,
                                 float semitones) {
  using RubberBand::RubberBandStretcher;
  // Time ratio 100 / (tempo + 100): +50 gives 0.667, an output two thirds as long. Pitch scale
  // 2^(semitones / 12): +3 gives about 1.189.
  RubberBandStretcher stretcher(kRate, kChannels,
                                RubberBandStretcher::OptionProcessRealTime | engine,
                                100.0 / (tempoPercent + 100.0), std::pow(2.0, semitones / 12.0));
  stretcher.setMaxProcessSize(kBlockFrames);
  // Four blocks long: input uses only the first kBlockFrames, while retrieve can take up to 4096
  // frames per call.
  std::vector<float> left(kBlockFrames * 4);
  std::vector<float> right(kBlockFrames * 4);
  float* channels[] = {left.data(), right.data()};
  std::vector<float> output;
  output.reserve(input.size() * 2);
  // As its documentation says for real-time use: pad the start, drop the
  // start delay, so that its output lines up with the input like ours.
  std::vector<float> padded(static_cast<std::size_t>(stretcher.getPreferredStartPad()) * kChannels, 0.0f);
  padded.insert(padded.end(), input.begin(), input.end());
  std::size_t toDrop = stretcher.getStartDelay();
  const std::size_t frames = padded.size() / kChannels;
  // Drains everything the stretcher has ready, skipping the first toDrop frames; the count carries
  // over between calls, so the delay is dropped exactly once.
  auto collect = [&] {
    for (int available = stretcher.available(); available > 0; available = stretcher.available()) {
      const auto count = std::min<std::size_t>(static_cast<std::size_t>(available), left.size());
      stretcher.retrieve(channels, count);
      for (std::size_t i = 0; i < count; ++i) {
        if (toDrop > 0) {
          --toDrop;
          continue;
        }
        output.push_back(left[i]);
        output.push_back(right[i]);
      }
    }
  };
  for (std::size_t done = 0; done < frames; done += kBlockFrames) {
    const std::size_t count = std::min(kBlockFrames, frames - done);
    for (std::size_t i = 0; i < count; ++i) {
      left[i] = padded[(done + i) * kChannels];
      right[i] = padded[(done + i) * kChannels + 1];
    }
    const float* in[] = {left.data(), right.data()};
    // The last block is flagged as final so the stretcher flushes its tail; collecting after each
    // call keeps its internal buffer from growing.
    stretcher.process(in, count, done + count >= frames);
    collect();
  }
  return output;
}

// Real-time factors are seconds of audio processed per second of wall time; the pitch error is in
// cents.
struct Result {
  double tempoRealTime = 0.0;
  double pitchRealTime = 0.0;
  double pitchErrorCents = 0.0;
};

// The signals every engine is measured on, made once.
struct QualitySignals {
  testing::GatedTone gated = testing::MakeGatedTone(8.0);
  testing::SteadyChord chord = testing::MakeSteadyChord(6.0);
  std::vector<float> music = testing::MakePluckedMusic(10.0);
  std::vector<float> speech;  // empty without espeak-ng
};

// All values are in dB and start at 0; speechLsdDb stays 0 when there is no speech signal.
struct Quality {
  double preEchoDb = 0.0;
  double offPartialDb = 0.0;
  double speechLsdDb = 0.0;
  double musicLsdDb = 0.0;
};

// Searches PATH, sends the child's stdout and stderr to /dev/null and waits for it. Returns its
// exit code, or -1 when the spawn failed or the child did not exit normally (status left at -1
// fails WIFEXITED).
int RunQuietly(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // posix_spawnp takes char*; the strings live in `args`, which outlasts the spawn.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two voices reading a few sentences, resampled to 44.1 kHz stereo.
std::vector<float> MakeSpeech() {
  char pattern[] = "/tmp/harkwell-tempo-bench-XXXXXX";
  // mkdtemp fills in the X's in place; on failure the speech is empty, which the callers treat as
  // espeak-ng being absent.
  if (mkdtemp(pattern) == nullptr) return {};
  const std::filesystem::path folder = pattern;
  const std::string text =
      "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore, and the shells "
      "she sells are surely sea shells. Peter Piper picked a peck of pickled peppers. Chapter three: a "
      "long way home, in which nothing much happens until the train stops at midnight.";
  std::vector<float> speech;
  // Each voice is rendered to WAV, then ffmpeg converts it to raw little-endian 32-bit float at
  // 44.1 kHz stereo, and the parts are appended. If either tool fails, the loop stops and keeps
  // whatever earlier voices produced.
  for (const char* voice : {"en", "en-us+f3"}) {
    const std::filesystem::path wav = folder / "speech.wav";
    const std::filesystem::path raw = folder / "speech.f32";
    if (RunQuietly({"espeak-ng", "-v", voice, "-s", "170", "-w", wav.string(), text}) != 0 ||
        RunQuietly({"ffmpeg", "-nostdin", "-y", "-i", wav.string(), "-ar", "44100", "-ac", "2", "-f", "f32le",
                    raw.string()}) != 0) {
      break;
    }
    const std::vector<float> part = [&] {
      std::ifstream in(raw, std::ios::binary | std::ios::ate);
      // Opened at the end, so tellg gives the byte count, divided by 4 bytes per float; a file
      // that cannot be opened gives an empty part.
      std::vector<float> samples(in ? static_cast<std::size_t>(in.tellg()) / sizeof(float) : 0);
      in.seekg(0);
      in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
      return samples;
    }();
    speech.insert(speech.end(), part.begin(), part.end());
  }
  // Reached on every path after the loop, so the folder is removed whether or not the tools
  // succeeded.
  std::filesystem::remove_all(folder);
  return speech;
}

// Best real-time factor of three runs: 30 s processed in 0.5 s is 60x. It always divides kSeconds,
// so it holds only for the 30 s music signal.
double RealTimeFactor(const Engine& engine, const std::vector<float>& input, float tempo,
                      float semitones) {
  double best = 0.0;
  for (int run = 0; run < 3; ++run) {  // best of three: the machine is shared
    const auto start = std::chrono::steady_clock::now();
    const std::vector<float> output = engine(input, tempo, semitones);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (output.empty()) return 0.0;
    best = std::max(best, kSeconds / took.count());
  }
  return best;
}

Result Measure(const Engine& engine, const std::vector<float>& music,
               const std::vector<float>& tone) {
  Result result;
  result.tempoRealTime = RealTimeFactor(engine, music, 50.0f, 0.0f);
  result.pitchRealTime = RealTimeFactor(engine, music, 0.0f, 3.0f);
  // 440 × 2^(3/12) ≈ 523.25 Hz. The error is 1200 × log2(measured / expected): 524 Hz gives about
  // +2.5 cents.
  const double expected = 440.0 * std::pow(2.0, 3.0 / 12.0);
  // Pitch is measured on the pure tone at tempo 0, so that MeasureFrequency sees a single clean
  // sinusoid.
  result.pitchErrorCents = 1200.0 * std::log2(MeasureFrequency(engine(tone, 0.0f, 3.0f)) / expected);
  return result;
}

Quality MeasureQuality(const Engine& engine, const QualitySignals& signals) {
  // The speed factor that matches tempo +50 %, given to the helpers that compare an output with
  // its input.
  constexpr double kSpeed = 1.5;
  Quality quality;
  quality.preEchoDb = testing::PreEchoDb(engine(signals.gated.stereo, 50.0f, 0.0f), signals.gated, kSpeed);
  quality.offPartialDb = testing::OffPartialDb(engine(signals.chord.stereo, 50.0f, 0.0f), signals.chord);
  quality.musicLsdDb = testing::LogSpectralDistanceDb(engine(signals.music, 50.0f, 0.0f), signals.music, kSpeed);
  // Skipped when there is no speech, leaving 0.0; Main prints "no espeak-ng" in its place.
  if (!signals.speech.empty()) {
    quality.speechLsdDb = testing::LogSpectralDistanceDb(engine(signals.speech, 50.0f, 0.0f), signals.speech, kSpeed);
  }
  return quality;
}

// Engine names are compared with these strings to pick out the two results the budgets compare; an
// entry whose name no longer matches leaves those results at zero.
const std::string kStretcher = "SignalsmithProcessor preset 0";
const std::string kFiner = "Rubber Band R3 (finer)";

int Main() {
  const std::vector<float> music = Music();
  const std::vector<float> tone = Tone(440.0, 4.0);
  struct Named {
    std::string name;
    Engine engine;
  };
  // Each lambda builds a fresh processor on every call, so no run inherits state from the last and
  // construction counts in the timing.
  const std::vector<Named> engines = {
      {"SoundTouchProcessor",
       [](const std::vector<float>& in, float t, float p) {
         SoundTouchProcessor processor{SoundTouchSettings{}};
         return RunProcessor(processor, in, t, p);
       }},
      {"SpeedyProcessor (nonlinear off)",
       [](const std::vector<float>& in, float t, float p) {
         SpeedyProcessor processor{SpeedySettings{false}};
         return RunProcessor(processor, in, t, p);
       }},
      {kStretcher,
       [](const std::vector<float>& in, float t, float p) {
         SignalsmithProcessor processor{SignalsmithSettings{0, 0}};
         return RunProcessor(processor, in, t, p);
       }},
      {"SignalsmithProcessor preset 1",
       [](const std::vector<float>& in, float t, float p) {
         SignalsmithProcessor processor{SignalsmithSettings{1, 0}};
         return RunProcessor(processor, in, t, p);
       }},
      {"Rubber Band R2 (faster)",
       [](const std::vector<float>& in, float t, float p) {
         return RunRubberBand(RubberBand::RubberBandStretcher::OptionEngineFaster, in, t, p);
       }},
      {kFiner,
       [](const std::vector<float>& in, float t, float p) {
         return RunRubberBand(RubberBand::RubberBandStretcher::OptionEngineFiner, in, t, p);
       }},
  };
  std::printf("%-34s %14s %14s %16s\n", "engine (44.1 kHz stereo)", "RTF tempo+50%",
              "RTF pitch+3st", "pitch error cents");
  Result ours;
  Result finer;
  for (const Named& named : engines) {
    const Result r = Measure(named.engine, music, tone);
    if (named.name == kStretcher) ours = r;
    if (named.name == kFiner) finer = r;
    std::printf("%-34s %13.1fx %13.1fx %+16.3f\n", named.name.c_str(), r.tempoRealTime,
                r.pitchRealTime, r.pitchErrorCents);
  }

  QualitySignals signals;
  signals.speech = MakeSpeech();
  std::printf("\nquality at tempo +50%% (lower is better; dB)\n");
  std::printf("%-34s %14s %14s %14s %14s\n", "engine", "pre-echo", "off-partial", "LSD speech", "LSD music");
  Quality ourQuality;
  Quality finerQuality;
  for (const Named& named : engines) {
    const Quality q = MeasureQuality(named.engine, signals);
    if (named.name == kStretcher) ourQuality = q;
    if (named.name == kFiner) finerQuality = q;
    // Default text, overwritten with the number only when speech was made.
    char speech[32] = "no espeak-ng";
    if (!signals.speech.empty()) std::snprintf(speech, sizeof speech, "%.2f", q.speechLsdDb);
    std::printf("%-34s %14.1f %14.1f %14s %14.2f\n", named.name.c_str(), q.preEchoDb, q.offPartialDb, speech,
                q.musicLsdDb);
  }

  // A ratio of real-time factors: 150x against 25x gives 6.0, which meets the 5x budget. The pitch
  // ratio is printed but not judged.
  const double tempoRatio = ours.tempoRealTime / finer.tempoRealTime;
  const double pitchRatio = ours.pitchRealTime / finer.pitchRealTime;
  const bool fastEnough = tempoRatio >= 5.0;
  // Within the thousandth of a cent the line prints.
  const bool accurateEnough = std::abs(ours.pitchErrorCents) <= std::abs(finer.pitchErrorCents) + 0.001;
  // Lower pre-echo is better, so ours must not exceed R3's.
  const bool cleanEnough = ourQuality.preEchoDb <= finerQuality.preEchoDb;
  std::printf("\nstretcher (preset 0) vs R3: %.1fx at tempo +50%% (budget 5x), %.1fx at pitch +3: %s\n",
              tempoRatio, pitchRatio, fastEnough ? "met" : "MISSED");
  std::printf("pitch error %.3f cents vs R3 %.3f cents (budget: no worse): %s\n",
              std::abs(ours.pitchErrorCents), std::abs(finer.pitchErrorCents),
              accurateEnough ? "met" : "MISSED");
  std::printf("pre-echo %.1f dB vs R3 %.1f dB (budget: no more): %s\n", ourQuality.preEchoDb,
              finerQuality.preEchoDb, cleanEnough ? "met" : "MISSED");
  // Exit 0 only when all three budgets are met.
  return fastEnough && accurateEnough && cleanEnough ? 0 : 1;
}

}  // namespace
}  // namespace harkwell::audio

int main() { return harkwell::audio::Main(); }
