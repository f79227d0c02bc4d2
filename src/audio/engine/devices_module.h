// The audio engine as a module: the output device started first when the
// window is created and released near the end, the device menu and its
// device commands, and the report of what this build decodes.
#pragma once

#include <memory>

#include "audio/engine/audio_engine.h"
#include "base/module.h"
#include "base/program_services.h"

namespace harkwell::audio {

class DevicesModule final : public Module {
 public:
  explicit DevicesModule(ProgramServices& services);

  std::string_view Name() const override { return "audio/engine"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;

  AudioEngine& Engine() { return *engine_; }

 private:
  std::unique_ptr<AudioEngine> engine_;
};

}  // namespace harkwell::audio
