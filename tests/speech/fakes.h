// Test doubles for the speech tests: a UI port that records posted messages
// and a screen-reader output that records Say and Stop in order.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_port.h"
#include "speech/speech_output.h"

namespace harkwell::testing {

class RecordingPort final : public UiPort {
 public:
  void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
  bool AskYesNo(std::string_view, std::string_view) override { return false; }
  void PostMessage(int message, std::intptr_t, std::intptr_t) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  void PostCommand(int, std::intptr_t) override {}
  void CallOnUiThread(std::function<void()>) override {}
  void StartTimer(int, int, bool) override {}
  void StopTimer(int) override {}
  std::uint32_t TickCountMs() override { return 0; }
  bool OpenWithDesktop(const std::filesystem::path&) override { return false; }
  void BringMainWindowToFront() override {}
  void SetMenuCheck(int, bool) override {}
  void CloseMainWindow() override {}

  std::vector<int> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> messages_;
};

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
