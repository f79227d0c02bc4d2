// The record command and the recording's place in shut-down.
#include "audio/recording/recording_module.h"

#include "base/command_ids.h"
#include "base/ui_port.h"
#include "settings/settings_store.h"
#include "speech/speak.h"

namespace harkwell::audio {
namespace {

// Each notice forwards to `port`, captured by reference, so the port must outlive the recorder
// that holds these notices. Warning and error differ only in the icon passed to ShowMessage.
RecorderNotices NoticesThrough(UiPort& port, const std::function<void()>& refreshStatus) {
  RecorderNotices notices;
  notices.speak = [](std::string_view text) { Speak(text, true); };
  notices.showWarning = [&port](std::string_view text) { port.ShowMessage(text, "Harkwell", MessageIcon::Warning); };
  notices.showError = [&port](std::string_view text) { port.ShowMessage(text, "Harkwell", MessageIcon::Error); };
  notices.statusChanged = refreshStatus;
  notices.postToUiThread = [&port](std::function<void()> task) { port.CallOnUiThread(std::move(task)); };
  return notices;
}

}  // namespace

// The status callback reads `source_` each time it runs, so SetSource may come after construction;
// while no refreshStatus is set, status changes are simply skipped.
RecordingModule::RecordingModule(ProgramServices& services)
    : services_(services),
      recorder_(std::make_unique<audio::Recorder>(NoticesThrough(services.port, [this] {
        if (source_.refreshStatus) source_.refreshStatus();
      }))) {}

RecordingModule::~RecordingModule() = default;

std::vector<CommandRoute> RecordingModule::Commands() {
  return {Route(command::kRecord, command::kRecord, this, &RecordingModule::Toggle)};
}

// At the recording stage of shut-down the recorder stops: a running file is finished and
// announced, and nothing happens when none runs.
std::vector<StopStep> RecordingModule::StopSteps() {
  return {{StopStage::kRecording, [this] { recorder_->StopRecording(); }}};
}

// With no source or no open output, null is passed and the recorder announces that there is
// nothing to record.
void RecordingModule::Toggle(int, std::intptr_t) {
  recorder_->ToggleRecording(source_.currentOutput ? source_.currentOutput() : nullptr, services_.settings.Values());
  if (source_.refreshStatus) source_.refreshStatus();
}

}  // namespace harkwell::audio
