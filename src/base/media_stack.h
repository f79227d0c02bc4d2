// The decoding stack's modules (audio engine, effects, recording, player):
// everything that needs FFmpeg, FluidSynth and the sound output. The program
// loads them as a shared module once the window shows; tests link them in.
#pragma once

#include <memory>
#include <vector>

#include "base/module.h"

namespace harkwell {

class PlayerControl;
struct ProgramServices;

struct MediaStack {
  std::vector<std::unique_ptr<Module>> modules;  // in creation order
  PlayerControl* player = nullptr;               // one of the modules
};

using CreateMediaStackFunction = MediaStack (*)(ProgramServices& services);

// The name of the entry point the shared module exports; it returns the
// module's CreateMediaStackFunction.
inline constexpr const char* kMediaStackEntryName = "harkwell_media_stack_entry";

}  // namespace harkwell
