// The program's screen-reader output, chosen from the environment once at
// start-up.
#include "platform/speech_output_factory.h"

#include <cstdlib>

#include "platform/speech_dispatcher_output.h"
#include "platform/speech_transcript.h"

namespace harkwell {

std::unique_ptr<SpeechOutput> CreateProgramSpeechOutput() {
  std::unique_ptr<SpeechOutput> output = std::make_unique<SpeechDispatcherOutput>();
  const char* transcript = std::getenv("HARKWELL_SPEECH_LOG");
  if (transcript != nullptr && transcript[0] != '\0') {
    output = std::make_unique<TranscriptSpeechOutput>(std::move(output), transcript);
  }
  return output;
}

}  // namespace harkwell
