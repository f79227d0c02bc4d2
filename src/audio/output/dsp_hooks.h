// DSP hooks of an output stream: callbacks that process the stream's float
// blocks in place on the mixing thread, in priority order (higher first; equal
// priorities in the order they were added). The list is immutable once built,
// so it can be swapped under the mixing thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "audio/audio_source.h"

namespace harkwell::audio {

// Interleaved frames at the stream's own rate and channel count, processed in
// place. Runs on the mixing thread: no allocation, no lock, no logging, and no
// exception may escape it (one that does is swallowed and the block kept).
using DspCallback =
    std::function<void(float* interleaved, std::size_t frames, const StreamFormat& format)>;

// Identifies an installed hook or effect; 0 is never used.
using HookId = std::uint32_t;

// The volume stage of the effect chain runs at -2 000 000 000; a recorder's
// tap installed at this priority (after the volume stage) receives exactly the
// blocks that go to the device after the whole chain.
inline constexpr int kEncoderTapPriority = std::numeric_limits<int>::min();

struct DspHook {
  HookId id = 0;
  int priority = 0;
  // Shared between list versions, so a hook keeps its own state across swaps.
  std::shared_ptr<DspCallback> callback;
};

using DspHookList = std::vector<DspHook>;

// A copy of `list` with `hook` placed after every hook of equal or higher priority.
inline DspHookList WithHook(const DspHookList& list, DspHook hook) {
  DspHookList next;
  next.reserve(list.size() + 1);
  bool placed = false;
  for (const DspHook& existing : list) {
    if (!placed && existing.priority < hook.priority) {
      next.push_back(hook);
      placed = true;
    }
    next.push_back(existing);
  }
  if (!placed) next.push_back(std::move(hook));
  return next;
}

}  // namespace harkwell::audio
