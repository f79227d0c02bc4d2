// Reads a SOFA HRTF set through libmysofa (load, check, resample, Cartesian
// positions) and renders virtual speakers by partitioned convolution.
#include "audio/effects/binaural_renderer.h"

#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace harkwell::audio {
namespace {

std::string CreationFailed(int code, const char* what, const std::string& path) {
  return "HRTF creation failed (error " + std::to_string(code) + "): " + what + " (" + path + ").";
}

const char* DescribeSofaError(int error) {
  switch (error) {
    case MYSOFA_INVALID_FORMAT: return "the file is not a valid SOFA file";
    case MYSOFA_UNSUPPORTED_FORMAT: return "the SOFA format is not supported";
    case MYSOFA_NO_MEMORY: return "out of memory";
    case MYSOFA_READ_ERROR: return "the file could not be read";
    case MYSOFA_INVALID_ATTRIBUTES:
    case MYSOFA_INVALID_DIMENSIONS:
    case MYSOFA_INVALID_DIMENSION_LIST:
    case MYSOFA_INVALID_COORDINATE_TYPE:
    case MYSOFA_INVALID_RECEIVER_POSITIONS: return "the file's layout is invalid";
    default: return "the file holds no usable HRTF set";
  }
}

struct SofaDeleter {
  void operator()(MYSOFA_HRTF* hrtf) const { mysofa_free(hrtf); }
};
using SofaPointer = std::unique_ptr<MYSOFA_HRTF, SofaDeleter>;

}  // namespace

// Places the speaker on the unit circle at (sin a, 0, -cos a) and subtracts the listener offset.
// For example, azimuth 90 with the listener at the origin gives (1, 0, 0), straight right. A
// listener at x = 0.5 with the same azimuth also gives (1, 0, 0) after normalising.
Direction SpeakerDirection(float azimuthDegrees, const Direction& listener) {
  const double radians = azimuthDegrees * std::numbers::pi / 180.0;
  const double x = std::sin(radians) - listener.x;
  const double y = -listener.y;
  const double z = -std::cos(radians) - listener.z;
  const double length = std::sqrt(x * x + y * y + z * z);
  // When listener and speaker nearly coincide, the default Direction (0, 0, -1) is returned
  // instead of dividing by almost zero.
  if (length < 0.0001) return {};
  return {static_cast<float>(x / length), static_cast<float>(y / length),
          static_cast<float>(z / length)};
}

// The transform spans two blocks, 2 × 128 = 256 real samples. Every filter and input built from
// this set shares it through Fft().
HrtfSet::HrtfSet() : fft_(2 * kBlockFrames) {}

std::unique_ptr<HrtfSet> HrtfSet::Load(const std::string& sofaPath, int sampleRateHz,
                                       std::string& error) {
  // The file is probed first, so a missing or unreadable file gets this message rather than a
  // libmysofa code.
  if (!std::ifstream(sofaPath, std::ios::binary).good()) {
    error = "Failed to load the HRTF set from " + sofaPath +
            ". Make sure the SOFA file exists and is readable.";
    return nullptr;
  }
  int code = MYSOFA_OK;
  SofaPointer sofa(mysofa_load(sofaPath.c_str(), &code));
  // mysofa_check runs only after a successful load. Its code replaces the load's code, so the
  // single test below covers both calls.
  if (sofa && code == MYSOFA_OK) code = mysofa_check(sofa.get());
  if (!sofa || code != MYSOFA_OK) {
    error = CreationFailed(code, DescribeSofaError(code), sofaPath);
    return nullptr;
  }
  // Rates outside 8000 to 384000 Hz are rejected before libmysofa is asked to resample.
  if (sampleRateHz < 8000 || sampleRateHz > 384000 ||
      mysofa_resample(sofa.get(), static_cast<float>(sampleRateHz)) != MYSOFA_OK) {
    error = "HRTF creation failed (sample rate " + std::to_string(sampleRateHz) +
            " Hz). The audio format may be unsupported.";
    return nullptr;
  }
  // Converts SourcePosition to Cartesian triples, which the direction mapping below reads as x, y,
  // z.
  mysofa_tocartesian(sofa.get());

  MYSOFA_HRTF& data = *sofa;
  const std::size_t measurements = data.M;
  const std::size_t taps = data.N;
  // These checks back the indexing below. There must be two receivers, DataIR must hold M × 2 × N
  // values ordered by measurement then ear, and SourcePosition must hold M × 3. Anything else
  // would read past the arrays.
  if (data.R != 2 || measurements == 0 || taps == 0 ||
      data.DataIR.elements < measurements * 2 * taps ||
      data.SourcePosition.elements < measurements * 3) {
    error = CreationFailed(MYSOFA_INVALID_DIMENSIONS, "the file holds no two-ear HRTF set", sofaPath);
    return nullptr;
  }

  // Delays (in samples) come per measurement and ear, or once per ear; they
  // are folded into the responses as leading zeros.
  auto delayOf = [&](std::size_t measurement, std::size_t ear) -> std::size_t {
    const MYSOFA_ARRAY& delays = data.DataDelay;
    float value = 0.0f;
    // Per-measurement delays are used when the array has at least M × 2 values. Otherwise the
    // first two values apply to every measurement, and with fewer than two the delay is zero.
    if (delays.elements >= measurements * 2) value = delays.values[2 * measurement + ear];
    else if (delays.elements >= 2) value = delays.values[ear];
    // Non-finite or non-positive delays count as zero. Others are capped at 4096 samples and
    // rounded, so 3.6 becomes 4.
    if (!std::isfinite(value) || value <= 0.0f) return 0;
    return static_cast<std::size_t>(std::lround(std::min(value, 4096.0f)));
  };
  // The longest delay plus taps over all measurements and ears. Every response is padded to this
  // length, so all filters get the same partition count.
  std::size_t longest = 0;
  for (std::size_t m = 0; m < measurements; ++m) {
    longest = std::max({longest, delayOf(m, 0) + taps, delayOf(m, 1) + taps});
  }

  auto set = std::unique_ptr<HrtfSet>(new HrtfSet());
  set->sampleRateHz_ = sampleRateHz;
  // Ceiling division: a longest response of 300 samples gives (300 + 127) / 128 = 3 partitions.
  set->partitionCount_ = (longest + kBlockFrames - 1) / kBlockFrames;
  set->directions_.reserve(measurements);
  set->filters_.reserve(2 * measurements);
  std::vector<float> response(longest);
  for (std::size_t m = 0; m < measurements; ++m) {
    // SOFA's Cartesian frame: x ahead, y to the left, z up.
    const float* position = data.SourcePosition.values + 3 * m;
    // Maps SOFA axes to the listener frame: right = -y, up = z, backwards = -x. A source ahead at
    // (1, 0, 0) becomes (0, 0, -1).
    Direction direction{-position[1], position[2], -position[0]};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                   direction.z * direction.z);
    if (length > 0.0f) {
      direction = {direction.x / length, direction.y / length, direction.z / length};
    }
    set->directions_.push_back(direction);
    for (std::size_t ear = 0; ear < 2; ++ear) {
      // The buffer is zeroed for each ear, so the leading delay zeros and the tail padding hold
      // nothing from the previous response.
      std::fill(response.begin(), response.end(), 0.0f);
      const float* source = data.DataIR.values + (m * 2 + ear) * taps;
      std::copy_n(source, taps, response.begin() + static_cast<std::ptrdiff_t>(delayOf(m, ear)));
      // Filters are appended in measurement-then-ear order, which the index 2 × measurement + ear
      // in Filter relies on.
      set->filters_.emplace_back(set->fft_, response.data(), response.size());
    }
  }
  return set;
}

// For unit vectors the largest dot product is the smallest angle. The start of -2 lies below any
// possible dot, so measurement 0 is taken first, and ties keep the earlier index.
std::size_t HrtfSet::Nearest(const Direction& direction) const {
  std::size_t best = 0;
  float bestDot = -2.0f;
  for (std::size_t m = 0; m < directions_.size(); ++m) {
    const Direction& d = directions_[m];
    const float dot = d.x * direction.x + d.y * direction.y + d.z * direction.z;
    if (dot > bestDot) {
      bestDot = dot;
      best = m;
    }
  }
  return best;
}

// The input history is sized from the set's transform and partition count, so it matches every
// filter of the set.
BinauralSpeaker::BinauralSpeaker(const HrtfSet& hrtf)
    : hrtf_(&hrtf), input_(hrtf.Fft(), hrtf.PartitionCount()) {
  for (auto* buffers : {&ear_, &previousEar_}) {
    for (auto& buffer : *buffers) buffer.assign(HrtfSet::kBlockFrames, 0.0f);
  }
}

// Forgetting the measurement makes the next Render use its target directly, without a crossfade
// from a stale response.
void BinauralSpeaker::Clear() {
  input_.Clear();
  measurement_ = kNoMeasurement;
}

void BinauralSpeaker::Render(const float* feed, const Direction& direction, float gain, float* left,
                             float* right) {
  const std::size_t target = hrtf_->Nearest(direction);
  // The block is pushed once and then filtered against each ear's response.
  input_.PushBlock(feed);
  for (int ear = 0; ear < 2; ++ear) {
    input_.Filter(hrtf_->Filter(target, ear), ear_[static_cast<std::size_t>(ear)].data());
  }
  if (measurement_ != kNoMeasurement && measurement_ != target) {
    // Both renderings are exact for their response; fading between them
    // over the block avoids the click of a filter switched mid-signal.
    const float step = 1.0f / static_cast<float>(HrtfSet::kBlockFrames);
    for (int ear = 0; ear < 2; ++ear) {
      auto& next = ear_[static_cast<std::size_t>(ear)];
      auto& previous = previousEar_[static_cast<std::size_t>(ear)];
      // The old response is applied to the same input history, so both renderings cover identical
      // signal.
      input_.Filter(hrtf_->Filter(measurement_, ear), previous.data());
      for (std::size_t i = 0; i < HrtfSet::kBlockFrames; ++i) {
        // Linear ramp weighting the new output by i/128. It runs from 0 at the first frame to
        // 127/128 at the last, and frame 64 is an even mix.
        next[i] = previous[i] + (next[i] - previous[i]) * (static_cast<float>(i) * step);
      }
    }
  }
  measurement_ = target;
  // Adds into `left` and `right` rather than overwriting, so several speakers can sum into the
  // same buffers.
  for (std::size_t i = 0; i < HrtfSet::kBlockFrames; ++i) {
    left[i] += gain * ear_[0][i];
    right[i] += gain * ear_[1][i];
  }
}

}  // namespace harkwell::audio
