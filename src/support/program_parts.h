// The parts of the program that are loaded after start, for start-up speed:
// the decoding stack (FFmpeg, FluidSynth, the sound output) and the HTTP
// client (libcurl) are shared modules beside the program, loaded when first
// needed, so the window shows before their libraries are in memory. Where a
// part is linked in (tests, a single-image build) nothing is loaded.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace harkwell {

// The folder that holds the program's shared modules; set once at start,
// before any part is loaded.
void SetProgramPartsFolder(std::filesystem::path folder);
const std::filesystem::path& ProgramPartsFolder();

// Loads `fileName` from that folder (once; later calls give the same handle)
// and returns the address of its `entryName`, or null with `error` filled.
// Thread-safe; the part stays loaded for the life of the process.
void* LoadProgramPart(std::string_view fileName, const char* entryName, std::string& error);

}  // namespace harkwell
