// Speech as a module: the announcement queue, enabled when the window is
// created, drained on its window message, shut down last.
#pragma once

#include <memory>

#include "base/module.h"
#include "speech/announcement_queue.h"
#include "speech/speech_output.h"

namespace harkwell {

class UiPort;

class SpeechModule final : public Module {
 public:
  SpeechModule(UiPort& port, std::unique_ptr<SpeechOutput> output);
  ~SpeechModule() override;

  std::string_view Name() const override { return "speech"; }
  std::vector<MessageRoute> Messages() override;
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;

 private:
  UiPort& port_;
  std::unique_ptr<SpeechOutput> output_;
  std::unique_ptr<AnnouncementQueue> announcements_;
};

}  // namespace harkwell
