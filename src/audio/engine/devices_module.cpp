// The audio engine's commands and its place in start-up and shut-down.
#include "audio/engine/devices_module.h"

#include "base/command_ids.h"
#include "settings/settings_store.h"

namespace harkwell::audio {

// The engine edits the store's values in place and saves through the store itself, so the store
// must outlive the engine.
DevicesModule::DevicesModule(ProgramServices& services)
    : engine_(std::make_unique<AudioEngine>(services.port, services.settings.Values(),
                                            [&settings = services.settings] { settings.Save(); })) {}

std::vector<CommandRoute> DevicesModule::Commands() {
  // The handlers keep a raw pointer, valid while this module owns the engine.
  AudioEngine* engine = engine_.get();
  // A device command passes its offset from kDeviceFirst: kDeviceFirst + 3 switches to device 3.
  return {
      {command::kLoadedPlugins, command::kLoadedPlugins, [engine](int, std::intptr_t) { engine->ShowPluginReport(); }},
      {command::kDeviceMenu, command::kDeviceMenu, [engine](int, std::intptr_t) { engine->ShowDeviceMenu(); }},
      {command::kDeviceFirst, command::kDeviceLast,
       [engine](int command, std::intptr_t) { engine->SwitchToDevice(command - command::kDeviceFirst); }},
  };
}

std::vector<StartStep> DevicesModule::StartSteps() {
  // Start's false result goes back to the start sequence.
  return {{StartStage::kAudioEngine, [this] { return engine_->Start(); }}};
}

std::vector<StopStep> DevicesModule::StopSteps() {
  return {{StopStage::kAudioEngine, [this] { engine_->Stop(); }}};
}

}  // namespace harkwell::audio
