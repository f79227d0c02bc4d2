// Key press to new position: how long after Transport::SeekBy(+30) the mixing
// thread renders the first block of the new position, the program's own
// heard position moves past it, and the sink plays it (the budget), over a
// real output on a private PulseAudio null sink, beside a bare
// OutputStream::Seek on a decoding stream without the tempo processor,
// alternating in the same run.
// Usage: player_seek_latency_benchmark [ROUNDS (default 40)] [TEMPO ALGORITHM 0|1|2 (default 0)]
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/chain/effect_chain.h"
#include "audio/decode/stream_factory.h"
#include "audio/engine/audio_engine.h"
#include "audio/output/output_stream.h"
#include "audio/recording/recorder.h"
#include "audio/tempo/tempo_processor.h"
#include "player/media_session.h"
#include "player/transport.h"
#include "sink_monitor.h"
#include "support_fakes/fake_ui_port.h"
#include "support_fakes/pulse_server.h"
#include "two_tones.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace harkwell;
using bench::ClassifyTone;
using bench::kToneAHz;
using bench::kToneBHz;
using bench::SinkMonitor;
using bench::Tone;

constexpr double kBudgetMs = 30.0;
// The file: tone A before the boundary, tone B after it.
constexpr double kBoundarySeconds = 60.0;
constexpr double kLengthSeconds = 120.0;
// Each round starts here (tone A) and jumps forward by the Right-arrow step.
constexpr double kStartSeconds = 40.0;
constexpr double kJumpSeconds = 30.0;
constexpr auto kDetectTimeout = std::chrono::seconds(3);

// The DSP hook, last in the chain: on the mixing thread it classifies each
// block by its tone and stamps the first block of the awaited tone. Atomics
// only, no allocation.
class ToneProbe {
 public:
  harkwell::audio::DspCallback Callback() {
    return [this](float* block, std::size_t frames, const harkwell::audio::StreamFormat& format) {
      const Tone tone = ClassifyTone(block, frames, format.channels, format.sampleRate);
      if (tone != Tone::None && tone == awaited_.load(std::memory_order_acquire)) {
        awaited_.store(Tone::None, std::memory_order_relaxed);
        detectedNs_.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
      }
    };
  }

  void Await(Tone tone) {
    detectedNs_.store(0, std::memory_order_relaxed);
    awaited_.store(tone, std::memory_order_release);
  }
  // The moment the awaited block was rendered; nothing after the time-out.
  std::optional<Clock::time_point> WaitDetected() const {
    const Clock::time_point deadline = Clock::now() + kDetectTimeout;
    while (Clock::now() < deadline) {
      const std::int64_t ns = detectedNs_.load(std::memory_order_acquire);
      if (ns != 0) return Clock::time_point(Clock::duration(ns));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
  }

 private:
  std::atomic<Tone> awaited_{Tone::None};
  std::atomic<std::int64_t> detectedNs_{0};
};

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One timed jump: `jump` issues the seek; `handedToDevice` says whether the
// program's heard position has moved into the new position yet (polled from
// here).
struct Sample {
  double renderedMs = -1.0;
  double handedMs = -1.0;
  double heardMs = -1.0;
};
Sample TimeJump(ToneProbe& probe, SinkMonitor& sink, const std::function<void()>& jump,
                const std::function<bool()>& handedToDevice) {
  probe.Await(Tone::B);
  const Clock::time_point pressed = Clock::now();
  sink.Await(Tone::B, pressed);
  jump();
  Sample sample;
  const Clock::time_point deadline = pressed + kDetectTimeout;
  while (Clock::now() < deadline && !handedToDevice()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  if (Clock::now() < deadline) sample.handedMs = MsBetween(pressed, Clock::now());
  if (const auto rendered = probe.WaitDetected()) sample.renderedMs = MsBetween(pressed, *rendered);
  if (const auto heard = sink.WaitHeard(kDetectTimeout)) sample.heardMs = MsBetween(pressed, *heard);
  return sample;
}

// Back to tone A and playing there for a while that varies from round to
// round, so the jump meets the mixing thread at every point of its cycle.
// The shortest wait outlasts what the sink still had of the old position.
bool SettleOnToneA(ToneProbe& probe, const std::function<void()>& back, std::mt19937& random) {
  probe.Await(Tone::A);
  back();
  if (!probe.WaitDetected()) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(250, 500)(random)));
  return true;
}

struct Figures {
  std::vector<double> rendered;
  std::vector<double> handed;
  std::vector<double> heard;
  int failures = 0;
  void Add(const Sample& sample) {
    if (sample.renderedMs < 0) ++failures;
    else rendered.push_back(sample.renderedMs);
    if (sample.handedMs >= 0) handed.push_back(sample.handedMs);
    if (sample.heardMs >= 0) heard.push_back(sample.heardMs);
  }
};

// Nearest-rank percentile of a non-empty list.
double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string Summary(const std::vector<double>& values) {
  if (values.empty()) return "no samples";
  char text[128];
  std::snprintf(text, sizeof text, "median %6.2f  p90 %6.2f  max %6.2f ms", Percentile(values, 0.5),
                Percentile(values, 0.9), Percentile(values, 1.0));
  return text;
}

bool MakeTwoToneMp3(const fs::path& file) {
  const std::string signal = "aevalsrc=0.5*sin(2*PI*if(lt(t\\," + std::to_string(kBoundarySeconds) + ")\\," +
                             std::to_string(kToneAHz) + "\\," + std::to_string(kToneBHz) +
                             ")*t):s=44100:d=" + std::to_string(kLengthSeconds);
  // An audio book's usual form: MP3, which needs pre-roll on every seek.
  return harkwell::testing::RunToEnd({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", signal,
                                      "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", file.string()}) == 0;
}

// The player as the program builds it: engine, session, transport.
struct Player {
  harkwell::testing::FakeUiPort port;
  Settings settings;
  PlayQueue queue;
  audio::EffectChain chain;
  audio::Recorder recorder;
  std::unique_ptr<audio::AudioEngine> engine;
  std::unique_ptr<MediaSession> session;
  std::unique_ptr<Transport> transport;

  bool Start(int algorithm) {
    settings.tempoAlgorithm = algorithm;
    engine = std::make_unique<audio::AudioEngine>(port, settings, [] {});
    if (!engine->Start()) return false;
    session = std::make_unique<MediaSession>(port, settings, *engine, chain, recorder, queue, MediaSessionHooks{});
    transport = std::make_unique<Transport>(settings, queue, *session, chain, TransportHooks{});
    return true;
  }
  ~Player() {
    transport.reset();
    session.reset();
    audio::DestroyTempoProcessor();
    if (engine) engine->Stop();
  }
};

const char* AlgorithmName(int algorithm) {
  static const char* const kNames[] = {"SoundTouch", "Speedy", "Signalsmith"};
  return kNames[std::clamp(algorithm, 0, 2)];
}

int Measure(int rounds, int algorithm, const fs::path& mp3, SinkMonitor& sink) {
  // Before the player, so they outlive the streams whose hooks point at them.
  ToneProbe processedProbe;
  ToneProbe bareProbe;
  Player player;
  if (!player.Start(algorithm)) {
    std::fprintf(stderr, "the audio engine did not start on the PulseAudio server\n");
    return 1;
  }
  player.queue.entries = {mp3.string()};
  player.transport->PlayEntry(0, true);
  audio::OutputStream* processed = player.session->Output();
  if (processed == nullptr || player.session->Processor() == nullptr) {
    std::fprintf(stderr, "the player could not open %s\n", mp3.c_str());
    return 1;
  }
  processed->AddDspHook(processedProbe.Callback(), audio::kEncoderTapPriority);

  audio::OpenResult opened = audio::OpenFileStream(mp3, player.engine->StreamOptions());
  audio::CreatedStream bare = opened ? player.engine->Output().CreateStream(std::shared_ptr<audio::AudioSource>(
                                           std::move(opened.stream)))
                                     : audio::CreatedStream{};
  if (!bare.stream) {
    std::fprintf(stderr, "could not open the bare decoding stream\n");
    return 1;
  }
  bare.stream->AddDspHook(bareProbe.Callback(), audio::kEncoderTapPriority);
  const double rateHz = bare.stream->Format().sampleRate;

  std::mt19937 random(12345);
  Figures transportFigures;
  Figures bareFigures;
  // Alternating, one stream playing at a time, so both see the same load.
  for (int round = 0; round < rounds; ++round) {
    processed->Play(false);
    if (!SettleOnToneA(processedProbe, [&] { player.transport->SeekTo(kStartSeconds); }, random)) {
      ++transportFigures.failures;
    } else {
      transportFigures.Add(TimeJump(processedProbe, sink, [&] { player.transport->SeekBy(+kJumpSeconds); },
                                    [&] { return processed->PositionFrames() > 0; }));
    }
    processed->Pause();

    bare.stream->Play(false);
    const auto startFrame = static_cast<std::int64_t>(kStartSeconds * rateHz);
    std::int64_t targetFrame = 0;
    if (!SettleOnToneA(bareProbe, [&] { bare.stream->Seek(startFrame); }, random)) {
      ++bareFigures.failures;
    } else {
      bareFigures.Add(TimeJump(
          bareProbe, sink,
          [&] {
            targetFrame = bare.stream->PositionFrames() + static_cast<std::int64_t>(kJumpSeconds * rateHz);
            bare.stream->Seek(targetFrame);
          },
          [&] { return bare.stream->PositionFrames() > targetFrame; }));
    }
    bare.stream->Pause();
  }
  bare.stream.reset();

  std::printf("Right arrow (+%.0f s) on a 128 kbps MP3, PulseAudio null sink, BufferSize %d ms, UpdatePeriod %d ms, "
              "%d rounds\n", kJumpSeconds, player.settings.bufferSizeMs, player.settings.updatePeriodMs, rounds);
  std::printf("  command to first block of the new position rendered (DSP hook, last in the chain):\n");
  std::printf("    Transport::SeekBy via %-11s %s\n", AlgorithmName(algorithm), Summary(transportFigures.rendered).c_str());
  std::printf("    bare OutputStream::Seek (ref.)    %s\n", Summary(bareFigures.rendered).c_str());

  std::printf("  command to the program's heard position moving into the new position (polled every 0.2 ms):\n");
  std::printf("    Transport::SeekBy via %-11s %s\n", AlgorithmName(algorithm), Summary(transportFigures.handed).c_str());
  std::printf("    bare OutputStream::Seek (ref.)    %s\n", Summary(bareFigures.handed).c_str());
  std::printf("  command to the new position played by the sink (its monitor, 256-frame windows; the budget):\n");
  std::printf("    Transport::SeekBy via %-11s %s\n", AlgorithmName(algorithm), Summary(transportFigures.heard).c_str());
  std::printf("    bare OutputStream::Seek (ref.)    %s\n", Summary(bareFigures.heard).c_str());
  std::printf("    budget                            %.0f ms median: %s\n", kBudgetMs,
              transportFigures.heard.empty()                           ? "not measured"
              : Percentile(transportFigures.heard, 0.5) < kBudgetMs ? "met"
                                                                     : "EXCEEDED");
  if (transportFigures.failures + bareFigures.failures > 0) {
    std::printf("  rounds without a detection: transport %d, bare %d\n", transportFigures.failures,
                bareFigures.failures);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const int algorithm = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 2) : 0;
  if (!harkwell::testing::PulseServer::Available() || !harkwell::testing::OnPath("ffmpeg")) {
    std::fprintf(stderr, "needs pulseaudio, parec, pactl and ffmpeg\n");
    return 1;
  }
  char pattern[] = "/tmp/harkwell-seek-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  int status = 1;
  {
    harkwell::testing::PulseServer server;
    const fs::path mp3 = folder / "two-tones.mp3";
    if (!server.Start()) {
      std::fprintf(stderr, "pulseaudio did not start\n");
    } else if (!MakeTwoToneMp3(mp3)) {
      std::fprintf(stderr, "ffmpeg could not make the file\n");
    } else {
      // The engine plays to the default device; the first sink is it.
      setenv("PULSE_SINK", "harkwell_a", 1);
      SinkMonitor sink;
      if (!sink.Start("harkwell_a", folder)) {
        std::fprintf(stderr, "parec could not record the sink\n");
      } else {
        status = Measure(rounds, algorithm, mp3, sink);
      }
    }
  }
  fs::remove_all(folder);
  return status;
}
