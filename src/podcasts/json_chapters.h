// Chapter files of the podcast namespace (JSON: {"chapters": [{"startTime":
// 0, "title": "Intro"}, ...]}), read with a real JSON parser so escapes are
// decoded. A malformed file gives no chapters.
#pragma once

#include <string_view>
#include <vector>

#include "base/player_control.h"

namespace harkwell {

// The chapters in start order; chapters marked "toc": false are left out,
// a chapter without "startTime" starts at 0.
std::vector<ChapterMark> ParseJsonChapters(std::string_view json);

}  // namespace harkwell
