// Test doubles for the speech tests: a UI port that records posted messages
// and a screen-reader output that records Say and Stop in order.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_port.h"
#include "support_fakes/fake_ui_port.h"
#include "speech/speech_output.h"

namespace harkwell::testing {

using RecordingPort = FakeUiPort;

// Records "stop" and "say(<text>, <interrupt>)" in call order.
class RecordingOutput final : public SpeechOutput {
 public:
  void Say(std::string_view text, bool interrupt) override {
    calls.push_back("say(" + std::string(text) + (interrupt ? ", interrupt)" : ", queue)"));
  }
  void Stop() override { calls.push_back("stop"); }
  std::vector<std::string> calls;
};

}  // namespace harkwell::testing
