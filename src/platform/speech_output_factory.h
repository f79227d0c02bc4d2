// Builds the program's screen-reader output: speech-dispatcher, wrapped with
// the transcript when HARKWELL_SPEECH_LOG names a file.
#pragma once

#include <memory>

#include "speech/speech_output.h"

namespace harkwell {

std::unique_ptr<SpeechOutput> CreateProgramSpeechOutput();

}  // namespace harkwell
