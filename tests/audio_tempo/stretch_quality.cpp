// The stretch-quality signals and measures (see the header).

#include "audio_tempo/stretch_quality.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "audio/dsp/real_fft.h"

namespace harkwell::audio::testing {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kToneAmplitude = 0.5;

std::vector<float> Left(const std::vector<float>& stereo) {
  std::vector<float> left(stereo.size() / 2);
  for (std::size_t f = 0; f < left.size(); ++f) left[f] = stereo[f * 2];
  return left;
}

std::vector<float> Mono(const std::vector<float>& stereo) {
  std::vector<float> mono(stereo.size() / 2);
  for (std::size_t f = 0; f < mono.size(); ++f) mono[f] = 0.5f * (stereo[f * 2] + stereo[f * 2 + 1]);
  return mono;
}

// Running sums of squares, for the energy of any span in one subtraction.
std::vector<double> SquareSums(const std::vector<float>& mono) {
  // sums[i] holds the sum of the squares of the first i samples, so the array is one longer than
  // the signal and sums[0] is 0.
  std::vector<double> sums(mono.size() + 1, 0.0);
  for (std::size_t i = 0; i < mono.size(); ++i) sums[i + 1] = sums[i] + static_cast<double>(mono[i]) * mono[i];
  return sums;
}

double MeanSquare(const std::vector<double>& sums, std::int64_t from, std::int64_t to) {
  const auto size = static_cast<std::int64_t>(sums.size()) - 1;
  // Both ends are clamped to the signal, so a span that overhangs is averaged over its part
  // inside. Spans from -5 to 10 and from 0 to 10 give the same result, and a span wholly outside
  // gives 0.
  from = std::clamp<std::int64_t>(from, 0, size);
  to = std::clamp<std::int64_t>(to, 0, size);
  if (to <= from) return 0.0;
  return (sums[static_cast<std::size_t>(to)] - sums[static_cast<std::size_t>(from)]) / static_cast<double>(to - from);
}

std::vector<float> Hann(std::size_t size) {
  std::vector<float> window(size);
  for (std::size_t i = 0; i < size; ++i) {
    // The denominator is size rather than size - 1, so the window starts at 0 but does not return
    // to 0 at its last sample.
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(size)));
  }
  return window;
}

// Power spectrum of mono[from, from + size) under `window` (zeros outside).
void PowerSpectrum(const RealFft& fft, const std::vector<float>& mono, std::int64_t from,
                   const std::vector<float>& window, std::vector<float>& frame,
                   std::vector<std::complex<float>>& bins, std::vector<double>& power) {
  // frame, bins and power are scratch buffers the caller reuses. They must already hold
  // window.size() samples and fft.BinCount() bins respectively.
  for (std::size_t i = 0; i < window.size(); ++i) {
    const std::int64_t at = from + static_cast<std::int64_t>(i);
    frame[i] = at >= 0 && at < static_cast<std::int64_t>(mono.size()) ? mono[static_cast<std::size_t>(at)] * window[i]
                                                                      : 0.0f;
  }
  fft.Forward(frame.data(), bins.data());
  for (std::size_t k = 0; k < bins.size(); ++k) power[k] = std::norm(bins[k]);
}

std::uint32_t NextRandom(std::uint32_t& state) {
  // A linear congruential step, with the modulo 2^32 coming from unsigned wraparound. The low 8
  // bits, which repeat fastest in such a generator, are dropped.
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace

GatedTone MakeGatedTone(double seconds) {
  GatedTone tone;
  const auto frames = static_cast<std::int64_t>(seconds * kQualityRate);
  tone.stereo.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
  // Each burst lasts 150 ms. The first starts at 100 ms, and each later one starts 400 ms after
  // the previous plus (k × 131) mod 441 frames: 0, 131, 262, 393, 83 and so on. A burst that would
  // run past the end is not started.
  const std::int64_t onFrames = kQualityRate * 150 / 1000;
  // Irregular gaps, so the tone starts at a different phase each time.
  for (std::int64_t onset = kQualityRate / 10, k = 0; onset + onFrames < frames;
       onset += kQualityRate * 400 / 1000 + (k * 131) % 441, ++k) {
    tone.onsets.push_back(onset);
    for (std::int64_t f = onset; f < onset + onFrames; ++f) {
      // The phase comes from the absolute frame number rather than the start of the burst, so the
      // irregular gaps make each onset begin at a different phase.
      const auto value = static_cast<float>(kToneAmplitude * std::sin(kTwoPi * 1000.0 * static_cast<double>(f) / kQualityRate));
      tone.stereo[static_cast<std::size_t>(f) * 2] = value;
      tone.stereo[static_cast<std::size_t>(f) * 2 + 1] = value;
    }
  }
  return tone;
}

std::vector<std::int64_t> AttackFrames(const std::vector<float>& output, const GatedTone& tone, double speed) {
  const std::vector<double> sums = SquareSums(Left(output));
  // The tone's mean square is 0.5² / 2 = 0.125, and the threshold 0.03125 is its quarter, which is
  // half its RMS.
  const double halfLevel = 0.25 * kToneAmplitude * kToneAmplitude / 2.0;  // half the tone's RMS, squared
  const std::int64_t window = kQualityRate / 1000;                        // 1 ms
  const std::int64_t reach = kQualityRate * 40 / 1000;
  std::vector<std::int64_t> attacks;
  for (const std::int64_t onset : tone.onsets) {
    const auto expected = static_cast<std::int64_t>(std::llround(static_cast<double>(onset) / speed));
    std::int64_t found = -1;
    // The search runs forward from 40 ms before the onset divided by speed, with no latency
    // correction. The first 1 ms window at the threshold marks the attack, and -1 is pushed when
    // none is found within ±40 ms.
    for (std::int64_t at = expected - reach; at < expected + reach && found < 0; ++at) {
      if (MeanSquare(sums, at, at + window) >= halfLevel) found = at;
    }
    attacks.push_back(found);
  }
  return attacks;
}

double PreEchoDb(const std::vector<float>& output, const GatedTone& tone, double speed) {
  const std::vector<double> sums = SquareSums(Left(output));
  const std::vector<std::int64_t> attacks = AttackFrames(output, tone, speed);
  const double toneLevel = kToneAmplitude * kToneAmplitude / 2.0;
  double total = 0.0;
  int counted = 0;
  // The averaging starts at the third attack and measures the window from 10 ms to 5 ms before
  // each one. If any of those attacks is missing, the result is 0 dB, the worst value, rather than
  // a partial average.
  for (std::size_t i = 2; i < attacks.size(); ++i) {
    if (attacks[i] < 0) return 0.0;  // an attack that cannot be found is as bad as it gets
    total += MeanSquare(sums, attacks[i] - kQualityRate / 100, attacks[i] - kQualityRate / 200);
    ++counted;
  }
  if (counted == 0) return 0.0;
  // The 1e-20 floor turns true silence into -200 dB instead of a logarithm of zero.
  return 10.0 * std::log10(std::max(total / counted / toneLevel, 1e-20));
}

SteadyChord MakeSteadyChord(double seconds) {
  SteadyChord chord;
  // Three roots with six harmonics each give 18 partials.
  for (const double root : {220.0, 277.18, 329.63}) {
    for (int harmonic = 1; harmonic <= 6; ++harmonic) chord.partialsHz.push_back(root * harmonic);
  }
  const auto frames = static_cast<std::size_t>(seconds * kQualityRate);
  chord.stereo.assign(frames * 2, 0.0f);
  for (std::size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / kQualityRate;
    double value = 0.0;
    for (std::size_t p = 0; p < chord.partialsHz.size(); ++p) {
      const double harmonic = static_cast<double>(p % 6 + 1);
      // Harmonic h has amplitude 0.04 / h, so the sum stays below 3 × 0.04 × 2.45 ≈ 0.29. The
      // phase offset p gives each partial its own starting phase.
      value += 0.04 / harmonic * std::sin(kTwoPi * chord.partialsHz[p] * t + static_cast<double>(p));
    }
    chord.stereo[f * 2] = static_cast<float>(value);
    chord.stereo[f * 2 + 1] = static_cast<float>(value);
  }
  return chord;
}

double OffPartialDb(const std::vector<float>& output, const SteadyChord& chord) {
  const std::vector<float> left = Left(output);
  // size becomes the largest power of two whose double fits in half the channel, capped at 131072.
  // For example, 200000 frames give 65536. One window is analysed at the centre of the output.
  std::size_t size = 4;
  while (size * 2 <= left.size() / 2 && size < 131072) size *= 2;
  const RealFft fft(size);
  const std::vector<float> window = Hann(size);
  std::vector<float> frame(size);
  std::vector<std::complex<float>> bins(fft.BinCount());
  std::vector<double> power(fft.BinCount());
  PowerSpectrum(fft, left, static_cast<std::int64_t>((left.size() - size) / 2), window, frame, bins, power);
  const double hzPerBin = static_cast<double>(kQualityRate) / static_cast<double>(size);
  double on = 0.0;
  double total = 0.0;
  // Bin 0 (DC) is skipped. A bin within 6 Hz of any partial counts as on-partial, and the result
  // is the off-partial share of the total power in dB.
  for (std::size_t k = 1; k < power.size(); ++k) {
    const double hz = static_cast<double>(k) * hzPerBin;
    const bool near = std::any_of(chord.partialsHz.begin(), chord.partialsHz.end(),
                                  [hz](double partial) { return std::abs(hz - partial) <= 6.0; });
    total += power[k];
    if (near) on += power[k];
  }
  return 10.0 * std::log10(std::max((total - on) / std::max(total, 1e-30), 1e-20));
}

std::vector<float> MakePluckedMusic(double seconds) {
  const auto frames = static_cast<std::size_t>(seconds * kQualityRate);
  std::vector<float> stereo(frames * 2, 0.0f);
  std::uint32_t random = 12345;
  const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16};
  // A new note starts every quarter second and rings for two note lengths, so consecutive notes
  // overlap.
  const std::size_t noteFrames = kQualityRate / 4;
  for (std::size_t start = 0; start < frames; start += noteFrames) {
    // The melody picks from an eight-step scale above 220 Hz. The bass is 55 Hz or five semitones
    // higher and sounds only on even notes, and the pan ranges from 0.3 to 0.69.
    const double note = 220.0 * std::pow(2.0, scale[NextRandom(random) % 8] / 12.0);
    const double bass = 55.0 * std::pow(2.0, (NextRandom(random) % 3 == 0 ? 5 : 0) / 12.0);
    const double pan = 0.3 + 0.4 * static_cast<double>(NextRandom(random) % 100) / 100.0;
    for (std::size_t f = start; f < std::min(frames, start + 2 * noteFrames); ++f) {
      const double t = static_cast<double>(f - start) / kQualityRate;
      double pluck = 0.0;
      // Higher harmonics decay faster, at a rate of 3 + 2h per second, which gives a plucked
      // attack that dulls quickly.
      for (int h = 1; h <= 8; ++h) pluck += 0.25 / h * std::exp(-t * (3.0 + 2.0 * h)) * std::sin(kTwoPi * note * h * t);
      const double low = (start / noteFrames) % 2 == 0 ? 0.2 * std::exp(-t * 2.0) * std::sin(kTwoPi * bass * t) : 0.0;
      stereo[f * 2] += static_cast<float>(pluck * (1.0 - pan) + low);
      stereo[f * 2 + 1] += static_cast<float>(pluck * pan + low);
    }
  }
  // A hi-hat every eighth of a second: short bursts of noise.
  for (std::size_t start = kQualityRate / 16; start < frames; start += kQualityRate / 8) {
    // Each hi-hat is 50 ms of noise in the range ±1 scaled by 0.06 and decaying as e^(-80t). The
    // bursts start at 1/16 s and repeat every 1/8 s.
    for (std::size_t f = start; f < std::min(frames, start + kQualityRate / 20); ++f) {
      const double t = static_cast<double>(f - start) / kQualityRate;
      const double noise = static_cast<double>(NextRandom(random) % 65536) / 32768.0 - 1.0;
      const auto value = static_cast<float>(0.06 * noise * std::exp(-t * 80.0));
      stereo[f * 2] += value;
      stereo[f * 2 + 1] += value;
    }
  }
  // Overlapping notes, bass and hi-hats can sum past full scale, so each sample is clamped to ±1.
  for (float& sample : stereo) sample = std::clamp(sample, -1.0f, 1.0f);
  return stereo;
}

double LogSpectralDistanceDb(const std::vector<float>& output, const std::vector<float>& input, double speed) {
  const std::vector<float> out = Mono(output);
  const std::vector<float> in = Mono(input);
  const std::vector<double> outSums = SquareSums(out);
  const std::vector<double> inSums = SquareSums(in);
  // The stretcher's delay: the shift of the output's 10 ms level envelope
  // that best matches the input's, at this speed.
  const std::int64_t step = kQualityRate / 100;
  // The shift is tried from -150 ms to +150 ms in 1 ms steps. Each output 10 ms slot is compared
  // with the input span at the same time scaled by speed, and the shift with the largest sum of
  // geometric-mean levels is kept.
  std::int64_t delay = 0;
  double best = -1.0;
  for (std::int64_t shift = -kQualityRate * 150 / 1000; shift <= kQualityRate * 150 / 1000; shift += kQualityRate / 1000) {
    double match = 0.0;
    for (std::int64_t at = 0; at + step < static_cast<std::int64_t>(out.size()); at += step) {
      const auto inAt = static_cast<std::int64_t>(static_cast<double>(at) * speed);
      match += std::sqrt(MeanSquare(outSums, at + shift, at + shift + step) *
                         MeanSquare(inSums, inAt, inAt + static_cast<std::int64_t>(static_cast<double>(step) * speed)));
    }
    if (match > best) {
      best = match;
      delay = shift;
    }
  }
  constexpr std::size_t kSize = 2048;
  const RealFft fft(kSize);
  const std::vector<float> window = Hann(kSize);
  std::vector<float> frame(kSize);
  std::vector<std::complex<float>> bins(fft.BinCount());
  std::vector<double> outPower(fft.BinCount());
  std::vector<double> inPower(fft.BinCount());
  // This is the last bin at or below 8 kHz, and the distance is measured over bins 1 to lastBin
  // only.
  const auto lastBin = static_cast<std::size_t>(8000.0 * kSize / kQualityRate);
  double loudest = 0.0;
  for (std::int64_t at = 0; at < static_cast<std::int64_t>(in.size()); at += kSize / 2) {
    loudest = std::max(loudest, MeanSquare(inSums, at, at + static_cast<std::int64_t>(kSize)));
  }
  double total = 0.0;
  int frames = 0;
  // The output frames are 2048 samples with a hop of 1024. Each centre maps back to the input at
  // (centre - delay) × speed: for example, centre 4096 with delay 0 and speed 1.5 reads input from
  // 5120. Frames whose input span falls off either end are skipped.
  for (std::int64_t centre = kSize; centre + static_cast<std::int64_t>(kSize) < static_cast<std::int64_t>(out.size());
       centre += kSize / 2) {
    const auto inCentre = static_cast<std::int64_t>(static_cast<double>(centre - delay) * speed);
    const std::int64_t inFrom = inCentre - static_cast<std::int64_t>(kSize / 2);
    if (inFrom < 0 || inFrom + static_cast<std::int64_t>(kSize) > static_cast<std::int64_t>(in.size())) continue;
    // Input windows more than 40 dB below the loudest one (a power ratio of 1e-4) are left out, so
    // near-silent passages do not count.
    if (MeanSquare(inSums, inFrom, inFrom + static_cast<std::int64_t>(kSize)) < loudest * 1e-4) continue;
    PowerSpectrum(fft, out, centre - static_cast<std::int64_t>(kSize / 2), window, frame, bins, outPower);
    PowerSpectrum(fft, in, inFrom, window, frame, bins, inPower);
    // A floor 80 dB below the strongest input bin is added to both spectra, so nearly empty bins
    // cannot produce huge differences in dB.
    const double floor = *std::max_element(inPower.begin(), inPower.begin() + static_cast<std::ptrdiff_t>(lastBin)) * 1e-8;
    double sum = 0.0;
    for (std::size_t k = 1; k <= lastBin; ++k) {
      const double difference = 10.0 * std::log10((outPower[k] + floor) / (inPower[k] + floor));
      sum += difference * difference;
    }
    // Each frame adds its RMS difference in dB over the bins. The final answer averages these
    // frames, or is infinity when no frame qualified.
    total += std::sqrt(sum / static_cast<double>(lastBin));
    ++frames;
  }
  return frames > 0 ? total / frames : std::numeric_limits<double>::infinity();
}

}  // namespace harkwell::audio::testing
