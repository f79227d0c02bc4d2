// Recording as a module: the record command and the recording's end before
// what plays is closed at shut-down. What plays is the player's: the module
// asks for the output stream when the user toggles.
#pragma once

#include <functional>
#include <memory>

#include "audio/recording/recorder.h"
#include "base/module.h"
#include "base/program_services.h"

namespace harkwell::audio {

class OutputStream;

// What recording asks of the player.
struct RecordingSource {
  std::function<OutputStream*()> currentOutput;  // null when nothing is open
  std::function<void()> refreshStatus;           // the status bar shows "Recording"
};

class RecordingModule final : public Module {
 public:
  explicit RecordingModule(ProgramServices& services);
  ~RecordingModule() override;

  std::string_view Name() const override { return "audio/recording"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<StopStep> StopSteps() override;

  void SetSource(RecordingSource source) { source_ = std::move(source); }
  audio::Recorder& FileRecorder() { return *recorder_; }

 private:
  void Toggle(int command, std::intptr_t lParam);

  ProgramServices& services_;
  RecordingSource source_;
  std::unique_ptr<audio::Recorder> recorder_;
};

}  // namespace harkwell::audio
