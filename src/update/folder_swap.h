// Replacing a portable copy's program folder with a new one, which cannot
// happen while the program runs from it: a small shell script, started in a
// session of its own just before the program closes, waits for the program
// to end, copies the user's files over, swaps the folders by renaming, starts
// the new program and puts the old folder back when the new one fails. The
// script's text is fixed; every path reaches it as an argument.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

struct FolderSwap {
  pid_t programPid = 0;                  // waited for before anything moves
  std::filesystem::path programFolder;   // the folder replaced (absolute)
  std::filesystem::path newFolder;       // the unpacked new folder, inside workFolder
  std::filesystem::path workFolder;      // beside programFolder; holds the old folder until the end
  std::string programName;               // the file started in the new folder
  std::filesystem::path logFile;         // where the script notes what it did
};

// The environment variable naming the file a new program creates once its
// window is up, so the script knows it started.
inline constexpr const char* kUpdateStartedVariable = "HARKWELL_UPDATE_STARTED";

// The script, as written to the work folder.
std::string_view FolderSwapScript();

// A fresh private folder beside `programFolder` (same file system, so the
// swap is a rename); nothing when the folder's parent is not writable.
std::optional<std::filesystem::path> CreateWorkFolderBeside(const std::filesystem::path& programFolder);

// Writes the script into the work folder and starts it with bash, detached
// from the program. False (with `problem` set) when it could not start.
bool StartFolderSwap(const FolderSwap& swap, std::string& problem);

// In a program started by the script: says it has started (its window is up).
void ReportStartedAfterUpdate();

}  // namespace harkwell
