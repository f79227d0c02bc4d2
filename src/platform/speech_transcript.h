// A transcript of everything handed to the screen reader, one UTF-8 line per
// utterance ("!" + text when it interrupts, "-" + text otherwise): the test
// suite's view of what the program said.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "speech/speech_output.h"

namespace harkwell {

// The transcript line of one utterance, without the line feed; line breaks
// inside the text become spaces so one utterance stays one line.
std::string TranscriptLine(std::string_view text, bool interrupt);

// Appends every Say to `transcript` at once (open, append, close, so a reader
// sees it while the program runs), then forwards to `inner` (may be null).
class TranscriptSpeechOutput final : public SpeechOutput {
 public:
  TranscriptSpeechOutput(std::unique_ptr<SpeechOutput> inner, std::filesystem::path transcript);

  void Say(std::string_view text, bool interrupt) override;
  void Stop() override;

 private:
  std::unique_ptr<SpeechOutput> inner_;
  std::filesystem::path transcript_;
};

}  // namespace harkwell
