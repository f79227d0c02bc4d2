// The process entry. It holds only what a copy that hands its files to the
// running one needs (the arguments, the single-instance channel, the
// hand-over), so such a copy reaches the running one in milliseconds. Any
// other start loads the program itself, the toolkit and everything else, from
// the shared module beside this executable and runs it.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "app/startup.h"
#include "platform/executable_path.h"
#include "platform/single_instance.h"
#include "settings/data_folder.h"
#include "settings/environment.h"

namespace {

// The program's shared module: beside the executable in a build or a
// portable copy, in lib/harkwell/ of an installed one.
void* LoadProgram(const std::filesystem::path& executableDirectory, std::string& error) {
  for (const std::filesystem::path& folder :
       {executableDirectory, executableDirectory.parent_path() / "lib" / "harkwell"}) {
    const std::filesystem::path path = folder / harkwell::kProgramFile;
    if (!std::filesystem::exists(path)) continue;
    // The decoding stack and the HTTP client, loaded later, find the
    // program's own code in the global scope.
    if (void* program = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) return program;
    const char* reason = dlerror();
    error = reason != nullptr ? reason : path.string();
    return nullptr;
  }
  error = std::string(harkwell::kProgramFile) + " was not found beside the program";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace harkwell;
  const std::filesystem::path executableDirectory = ExecutableDirectory();
  const std::vector<std::string> files = FileArguments(argc, argv);

  std::unique_ptr<SingleInstanceChannel> channel = SingleInstanceChannel::Claim(DefaultInstanceName());
  if (!channel && HandoverWanted(ReadAllowMultipleInstances(executableDirectory, ProcessEnvironment()), files)) {
    // Another copy runs: it takes the files. If it vanished meanwhile, this
    // copy carries on as a normal one so no file is lost.
    if (SendHandover(DefaultInstanceName(), files) == HandoverResult::Delivered) return 0;
  }

  std::string error;
  void* program = LoadProgram(executableDirectory, error);
  ProgramMain* run = program != nullptr ? reinterpret_cast<ProgramMain*>(dlsym(program, kProgramEntryName)) : nullptr;
  if (run == nullptr) {
    std::fprintf(stderr, "Harkwell cannot start: %s\n", program == nullptr ? error.c_str() : "no program entry");
    return 1;
  }
  const int channelSocket = channel ? channel->ReleaseSocket() : -1;
  return run(argc, argv, channelSocket);
}
