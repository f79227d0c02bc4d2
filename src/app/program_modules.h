// The program's modules that are part of the program image, in creation
// order. A new subsystem adds its line in program_modules.cpp.
#pragma once

#include <filesystem>
#include <memory>

#include "base/module_set.h"
#include "base/program_services.h"

namespace harkwell {

class SpeechOutput;

void CreateProgramModules(ProgramServices& services, std::unique_ptr<SpeechOutput> speechOutput,
                          const std::filesystem::path& dataFolder, ModuleSet& modules);

}  // namespace harkwell
