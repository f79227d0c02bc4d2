// Down-mix weights per channel count. Positions follow FFmpeg's default layout
// for the count (what the decoder delivers when the file names none): 3 = L R C,
// 4 = L R C back-centre, 5 = L R C BL BR, 6 = 5.1, 7 = 6.1, 8 = 7.1.
#include "audio/output/channel_mapper.h"

#include <algorithm>
#include <cmath>

namespace harkwell::audio {
namespace {

enum class Position { Left, Right, Centre, Lfe, BackLeft, BackRight, BackCentre, SideLeft, SideRight };

std::vector<Position> LayoutFor(int channels) {
  using P = Position;
  switch (channels) {
    case 3: return {P::Left, P::Right, P::Centre};
    case 4: return {P::Left, P::Right, P::Centre, P::BackCentre};
    case 5: return {P::Left, P::Right, P::Centre, P::BackLeft, P::BackRight};
    case 6: return {P::Left, P::Right, P::Centre, P::Lfe, P::BackLeft, P::BackRight};
    case 7: return {P::Left, P::Right, P::Centre, P::Lfe, P::BackCentre, P::SideLeft, P::SideRight};
    case 8:
      return {P::Left, P::Right, P::Centre, P::Lfe, P::BackLeft, P::BackRight, P::SideLeft, P::SideRight};
    default: return {};
  }
}

// Centre and surrounds at -3 dB into their side; the low-frequency channel is
// left out, as in a usual stereo down-mix.
void WeightsFor(Position position, float& left, float& right) {
  constexpr float kMinus3dB = 0.70710678f;
  left = right = 0.0f;
  switch (position) {
    case Position::Left: left = 1.0f; break;
    case Position::Right: right = 1.0f; break;
    case Position::Centre: left = right = kMinus3dB; break;
    case Position::Lfe: break;
    case Position::BackLeft:
    case Position::SideLeft: left = kMinus3dB; break;
    case Position::BackRight:
    case Position::SideRight: right = kMinus3dB; break;
    case Position::BackCentre: left = right = 0.5f; break;
  }
}

}  // namespace

void ChannelMapper::Prepare(int channels) {
  channels_ = std::max(1, channels);
  const auto count = static_cast<std::size_t>(channels_);
  left_.assign(count, 0.0f);
  right_.assign(count, 0.0f);
  if (channels_ == 1) {
    left_[0] = right_[0] = 1.0f;
    return;
  }
  if (channels_ == 2) {
    left_[0] = right_[1] = 1.0f;
    return;
  }
  const std::vector<Position> layout = LayoutFor(channels_);
  for (std::size_t c = 0; c < count; ++c) {
    if (layout.empty()) {
      // Unknown layouts: even channels to the left, odd ones to the right.
      (c % 2 == 0 ? left_ : right_)[c] = 1.0f;
    } else {
      WeightsFor(layout[c], left_[c], right_[c]);
    }
  }
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (std::size_t c = 0; c < count; ++c) {
    leftSum += left_[c];
    rightSum += right_[c];
  }
  const float loudest = std::max(leftSum, rightSum);
  if (loudest > 1.0f) {
    for (std::size_t c = 0; c < count; ++c) {
      left_[c] /= loudest;
      right_[c] /= loudest;
    }
  }
}

void ChannelMapper::Map(const float* interleaved, std::size_t frames, float* stereo) const {
  const auto count = static_cast<std::size_t>(channels_);
  if (channels_ == 1) {
    for (std::size_t f = 0; f < frames; ++f) stereo[f * 2] = stereo[f * 2 + 1] = interleaved[f];
    return;
  }
  if (channels_ == 2) {
    std::copy(interleaved, interleaved + frames * 2, stereo);
    return;
  }
  for (std::size_t f = 0; f < frames; ++f) {
    const float* in = interleaved + f * count;
    float left = 0.0f;
    float right = 0.0f;
    for (std::size_t c = 0; c < count; ++c) {
      left += left_[c] * in[c];
      right += right_[c] * in[c];
    }
    stereo[f * 2] = left;
    stereo[f * 2 + 1] = right;
  }
}

}  // namespace harkwell::audio
