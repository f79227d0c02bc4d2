// The meeting point of the launcher and the program's shared module.
#pragma once

namespace harkwell {

// The program's shared module, and its entry: the launcher's arguments and
// the single-instance socket it claimed (-1 when it holds none); the result
// is the process's exit code.
inline constexpr const char* kProgramFile = "harkwell-program.so";
inline constexpr const char* kProgramEntryName = "harkwell_program_main";
using ProgramMain = int(int argc, char** argv, int channelSocket);

}  // namespace harkwell

extern "C" int harkwell_program_main(int argc, char** argv, int channelSocket);
