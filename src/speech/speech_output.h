// The seam between the announcement queue and whatever hands text to the
// user's screen reader (speech-dispatcher on Linux, a recording fake in tests).
#pragma once

#include <string_view>

namespace harkwell {

class SpeechOutput {
 public:
  virtual ~SpeechOutput() = default;
  // Hands one utterance to the screen reader; with `interrupt` it drops what
  // it is still saying. Must return at once: it is called on the UI thread.
  virtual void Say(std::string_view text, bool interrupt) = 0;
  // Silences the screen reader. Must return at once as well.
  virtual void Stop() = 0;
};

}  // namespace harkwell
