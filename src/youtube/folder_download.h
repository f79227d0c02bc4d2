// Saving a video's audio to the Downloads folder under its title. yt-dlp
// writes to a ".part" name of this program's choosing, which becomes the
// title's name only when complete and only where no file is: a title never
// reaches yt-dlp's output template, never leads outside the folder and never
// replaces a file.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "youtube/video_result.h"
#include "youtube/ytdlp_command.h"

namespace harkwell {

// The title with each double quote, "*", "/", ":", "<", ">", "?", backslash
// and "|" made a space, control characters removed, blanks and leading dots
// trimmed, cut to 150 characters (and 200 bytes, whole characters), and
// "video" when nothing is left.
std::string DownloadFileName(std::string_view title);

// Downloads `video`'s audio into `folder` (created when missing). The file
// name with its extension, "Title.m4a", or "Title (2).m4a" when the first
// name is taken; nothing on failure or cancel, with the partial files gone.
std::optional<std::string> DownloadToFolder(const YtdlpProgram& ytdlp, const std::filesystem::path& folder,
                                            std::string_view webBase, const VideoResult& video,
                                            const std::atomic<bool>* cancel);

}  // namespace harkwell
