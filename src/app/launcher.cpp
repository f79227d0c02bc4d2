// The process entry. It holds only what a copy that hands its files to the
// running one needs (the arguments, the single-instance channel, the
// hand-over), so such a copy reaches the running one in milliseconds. Any
// other start loads the program itself, the toolkit and everything else, from
// the shared module beside this executable and runs it.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "app/startup.h"
#include "core/version.h"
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
    // program's own code in the global scope. Functions are bound as they
    // are first called, as for any program the system starts: binding all
    // of them here (the toolkit's included) cost more than the rest of the
    // loading.
    if (void* program = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL)) return program;
    const char* reason = dlerror();
    error = reason != nullptr ? reason : path.string();
    return nullptr;
  }
  error = std::string(harkwell::kProgramFile) + " was not found beside the program";
  return nullptr;
}

// "--version" and "--help" answer on the terminal and start nothing.
bool AnsweredOnTerminal(int argc, char** argv) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("Harkwell %s (commit %s)\n", harkwell::Version(), harkwell::Commit());
    return true;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "Usage: harkwell [FILE|FOLDER]...\n"
        "Plays the files and folders given, or hands them to the copy already running.\n"
        "  --version  the version and the commit it was built from\n"
        "  --help     this text\n"
        "See harkwell(1).\n");
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace harkwell;
  if (AnsweredOnTerminal(argc, argv)) return 0;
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
