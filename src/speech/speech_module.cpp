// The announcement queue's place in the program.
#include "speech/speech_module.h"

#include "base/command_ids.h"

namespace harkwell {

// output_ is declared before announcements_, so the output exists when the queue binds to it.
SpeechModule::SpeechModule(UiPort& port, std::unique_ptr<SpeechOutput> output)
    : port_(port), output_(std::move(output)), announcements_(std::make_unique<AnnouncementQueue>(*output_)) {}

SpeechModule::~SpeechModule() {
  // Detaches the program-wide Speak and stops speech before the queue goes.
  announcements_->Shutdown();
  announcements_.reset();
}

std::vector<MessageRoute> SpeechModule::Messages() {
  return {{message::kSpeechQueued, [this](std::intptr_t, std::intptr_t) { announcements_->Drain(); }}};
}

std::vector<StartStep> SpeechModule::StartSteps() {
  return {{StartStage::kAnnouncements, [this] {
             // Attached before Enable, so texts the program-wide Speak forwards are not dropped
             // for want of a port.
             announcements_->AttachPort(&port_);
             announcements_->Enable();
             return true;
           }}};
}

std::vector<StopStep> SpeechModule::StopSteps() {
  return {{StopStage::kAnnouncements, [this] { announcements_->Shutdown(); }}};
}

}  // namespace harkwell
