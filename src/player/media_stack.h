// Builds the decoding stack's modules over the program's services.
#pragma once

#include "base/media_stack.h"
#include "base/program_services.h"

namespace harkwell {

MediaStack CreateMediaStack(ProgramServices& services);

}  // namespace harkwell

// The shared module's entry point (kMediaStackEntryName).
extern "C" harkwell::CreateMediaStackFunction harkwell_media_stack_entry();
