// The play queue: the ordered media locations (file paths or http/https URLs)
// and the index of the current one. Owned by the UI thread.
#pragma once

#include <string>
#include <vector>

namespace harkwell {

struct PlayQueue {
  std::vector<std::string> entries;
  int current = -1;  // -1 when no entry is current

  bool HasCurrent() const { return current >= 0 && current < static_cast<int>(entries.size()); }
  void Clear() {
    entries.clear();
    current = -1;
  }
};

}  // namespace harkwell
