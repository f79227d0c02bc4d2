// The decoding stack's modules, created in the order the window's creation
// needs them: the device, the effects, recording, then the player over them.
#include "player/media_stack.h"

#include "audio/chain/effects_module.h"
#include "audio/engine/devices_module.h"
#include "audio/recording/recording_module.h"
#include "player/player_module.h"

namespace harkwell {

MediaStack CreateMediaStack(ProgramServices& services) {
  auto devices = std::make_unique<audio::DevicesModule>(services);
  auto effects = std::make_unique<audio::EffectsModule>(services);
  auto recording = std::make_unique<audio::RecordingModule>(services);
  auto player = std::make_unique<PlayerModule>(services, devices->Engine(), *effects, *recording);
  MediaStack stack;
  stack.player = player.get();
  stack.modules.push_back(std::move(devices));
  stack.modules.push_back(std::move(effects));
  stack.modules.push_back(std::move(recording));
  stack.modules.push_back(std::move(player));
  return stack;
}

}  // namespace harkwell

extern "C" harkwell::CreateMediaStackFunction harkwell_media_stack_entry() { return &harkwell::CreateMediaStack; }
