// Sources and measurements shared by the output tests: a sine tone, a
// seekable source whose every frame is recognisable, and frequency and level
// measurements of captured stereo audio.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <vector>

#include "audio/audio_source.h"

namespace harkwell::audio::testing {

// A sine tone on every channel; endless when `lengthFrames` is empty.
class ToneSource : public AudioSource {
 public:
  ToneSource(double frequencyHz, int sampleRate, int channels, float amplitude,
             std::optional<std::int64_t> lengthFrames)
      : frequencyHz_(frequencyHz), format_{sampleRate, channels}, amplitude_(amplitude),
        lengthFrames_(lengthFrames) {}

  StreamFormat Format() const override { return format_; }
  std::size_t Read(float* out, std::size_t frames) override {
    std::size_t made = 0;
    for (; made < frames && (!lengthFrames_ || next_ < *lengthFrames_); ++made, ++next_) {
      // A quarter-period offset keeps exact zeros out of the signal, so
      // silence around it is easy to tell apart.
      const double phase = 2.0 * std::numbers::pi * frequencyHz_ * static_cast<double>(next_) /
                               format_.sampleRate + 0.5;
      for (int c = 0; c < format_.channels; ++c) {
        out[made * static_cast<std::size_t>(format_.channels) + static_cast<std::size_t>(c)] =
            amplitude_ * static_cast<float>(std::sin(phase));
      }
    }
    return made;
  }
  bool Ended() const override { return lengthFrames_ && next_ >= *lengthFrames_; }

 private:
  double frequencyHz_;
  StreamFormat format_;
  float amplitude_;
  std::optional<std::int64_t> lengthFrames_;
  std::int64_t next_ = 0;
};

// The value of frame n of a SequenceSource (left; right is its negative):
// never zero, and distinct within any 8192 consecutive frames.
inline float SequenceValue(std::int64_t frame) {
  return 0.1f + 0.8f * static_cast<float>(frame % 8192) / 8192.0f;
}

// A seekable stereo source of SequenceValue frames.
class SequenceSource : public DecodingStream {
 public:
  SequenceSource(int sampleRate, std::int64_t lengthFrames)
      : format_{sampleRate, 2}, length_(lengthFrames) {}
  StreamFormat Format() const override { return format_; }
  std::size_t Read(float* out, std::size_t frames) override {
    std::size_t made = 0;
    for (; made < frames && next_ < length_; ++made, ++next_) {
      out[made * 2] = SequenceValue(next_);
      out[made * 2 + 1] = -SequenceValue(next_);
    }
    return made;
  }
  bool Ended() const override { return next_ >= length_; }
  std::optional<std::int64_t> LengthFrames() const override { return length_; }
  std::int64_t PositionFrames() const override { return next_; }
  bool Seek(std::int64_t frame) override {
    if (frame < 0 || frame > length_) return false;
    next_ = frame;
    return true;
  }

 private:
  StreamFormat format_;
  std::int64_t length_;
  std::int64_t next_ = 0;
};

// Interleaved stereo float samples from a raw file (SDL's disk driver, parec).
inline std::vector<float> ReadStereoFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<float> samples(in ? static_cast<std::size_t>(in.tellg()) / sizeof(float) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  return samples;
}

inline std::vector<float> LeftChannel(const std::vector<float>& stereo, std::size_t fromFrame = 0,
                                      std::size_t toFrame = SIZE_MAX) {
  std::vector<float> left;
  toFrame = std::min(toFrame, stereo.size() / 2);
  for (std::size_t f = fromFrame; f < toFrame; ++f) left.push_back(stereo[f * 2]);
  return left;
}

// First and one-past-last frame whose left sample is not exactly silent.
struct SoundSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};
inline SoundSpan FindSound(const std::vector<float>& stereo) {
  SoundSpan span;
  const std::size_t frames = stereo.size() / 2;
  while (span.begin < frames && stereo[span.begin * 2] == 0.0f) ++span.begin;
  span.end = frames;
  while (span.end > span.begin && stereo[(span.end - 1) * 2] == 0.0f) --span.end;
  return span;
}

// Frequency from rising zero crossings, interpolated between samples.
inline double MeasureFrequency(const std::vector<float>& mono, int sampleRate) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (std::size_t i = 1; i < mono.size(); ++i) {
    if (mono[i - 1] < 0.0f && mono[i] >= 0.0f) {
      const double at = static_cast<double>(i - 1) + mono[i - 1] / (mono[i - 1] - mono[i]);
      if (first < 0.0) {
        first = at;
      } else {
        ++crossings;
      }
      last = at;
    }
  }
  if (crossings == 0) return 0.0;
  return crossings * sampleRate / (last - first);
}

inline double Rms(const std::vector<float>& mono) {
  double sum = 0.0;
  for (float v : mono) sum += static_cast<double>(v) * v;
  return mono.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(mono.size()));
}

}  // namespace harkwell::audio::testing
