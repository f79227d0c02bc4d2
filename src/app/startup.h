// What the process does before any window exists: which arguments are files,
// whether to hand them to a running copy, and the first play queue.
#pragma once

#include <string>
#include <vector>

#include "app/handover.h"
#include "playlist/play_queue.h"

namespace harkwell {

// The arguments after the program name that name an existing regular file or
// folder, made absolute so that a running copy with another working folder
// finds them. URLs, missing paths and FIFOs, sockets or devices are left out.
std::vector<std::string> FileArguments(int argc, const char* const* argv);

// Hand-over is wanted unless several copies are allowed and no file was given.
bool HandoverWanted(bool allowMultipleInstances, const std::vector<std::string>& fileArguments);

// The queue the command line asks for: playlists replaced by their entries,
// folders by their audio files (sorted, recursive), other files as they are;
// nothing current yet.
PlayQueue InitialQueue(const std::vector<std::string>& fileArguments, const QueueHooks& hooks);

}  // namespace harkwell
