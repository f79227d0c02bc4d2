// Folder scanning for the play queue: the recursive scan of a chosen folder and
// the loading of the whole folder that holds an opened file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/play_queue.h"

namespace harkwell {

// Folders up to this many levels below the chosen one (depth 0) are entered.
inline constexpr int kMaxFolderScanDepth = 32;

// Appends every supported audio file below `folder`, depth first, each folder's
// entries in byte order of their names (folders and files interleaved). Symbolic
// links are skipped, like `.` and `..`, so no link loop is ever entered; hidden
// entries are kept. A folder that cannot be listed adds nothing.
void ScanFolder(std::string_view folder, std::vector<std::string>& list, int depth);

// Add Folder: the whole scan sorted by byte order of the full paths
// (case-sensitive, so "B.mp3" comes before "a.mp3").
std::vector<std::string> ScanFolderSorted(std::string_view folder);

// Replaces the queue (current index -1) with the supported files of the folder
// holding `path` and returns where playback starts: the entry with the opened
// name, or else the first whose name equals it without regard to ASCII case
// (names differing only in case are different files here). An opened file the folder scan
// does not keep (a video, say) is inserted among them by name so that the
// chosen file still plays first. Without a '/' or when the folder cannot be
// listed, the queue is `path` alone and the result 0.
int LoadContainingFolder(std::string_view path, PlayQueue& queue);

}  // namespace harkwell
