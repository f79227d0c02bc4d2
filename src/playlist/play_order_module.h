// Shuffle and repeat: how the queue is walked. They change a setting and say
// so, nothing more, so they live beside the queue rather than in the decoding
// stack: the keys answer from the first moment the window shows.
#pragma once

#include <string_view>
#include <vector>

#include "base/module.h"
#include "base/program_services.h"

namespace harkwell {

class PlayOrderModule final : public Module {
 public:
  explicit PlayOrderModule(ProgramServices& services) : services_(services) {}

  std::string_view Name() const override { return "play order"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<StartStep> StartSteps() override;

 private:
  void ToggleShuffle();
  void CycleRepeat();

  ProgramServices& services_;
};

}  // namespace harkwell
