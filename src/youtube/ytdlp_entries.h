// Reading the JSON lines yt-dlp prints for a search or a flat playlist.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "youtube/video_result.h"

namespace harkwell {

// Every line of `output` that starts with "{" and parses as a JSON object is
// one entry (a carriage return before the line feed is dropped; other lines,
// and lines that do not parse, are skipped). In each entry the id is the
// first non-empty of `id`, `video_id`, `display_id`; the title of `title`,
// `fulltitle`; the channel of `channel`, `uploader`, `uploader_id`,
// `channel_id`; the duration of `duration_string`, `duration` (seconds, shown
// as "3:33" or "1:02:03"). null counts as empty. An entry needs an id and a
// title.
std::vector<VideoResult> ParseYtdlpEntries(std::string_view output);

// Seconds as yt-dlp writes a duration: "0:07", "3:33", "1:02:03".
std::string DurationText(double seconds);

}  // namespace harkwell
