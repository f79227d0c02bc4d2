// One video found by a search or listed by a playlist, and the line the
// results list shows for it.
#pragma once

#include <string>

namespace harkwell {

struct VideoResult {
  std::string id;
  std::string title;
  std::string channel;   // empty when unknown
  std::string duration;  // shown as it came ("3:33"); empty when unknown
};

// The title, then " - " and the channel when there is one, then " [", the
// duration and "]" when there is one. Line breaks and other control
// characters show as spaces, so one result stays one line.
std::string ResultLine(const VideoResult& result);

}  // namespace harkwell
