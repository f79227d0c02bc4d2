// The pull-callback stream: forwards reads to the callback until it is marked
// ended, and never trusts the callback to report more frames than it was asked.
#include "audio/output/user_stream.h"

#include <algorithm>

namespace harkwell::audio {

UserStream::UserStream(StreamFormat format, PullCallback pull)
    : format_(format), pull_(std::move(pull)) {}

std::size_t UserStream::Read(float* interleaved, std::size_t frames) {
  if (Ended() || !pull_ || frames == 0) return 0;
  return std::min(pull_(interleaved, frames), frames);
}

}  // namespace harkwell::audio
