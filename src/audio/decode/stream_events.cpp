// Event registry of the network streams: callbacks are collected under a short
// lock and run under the dispatch lock, which Remove also takes, so a removed
// callback has finished before Remove returns.
#include "audio/decode/stream_events.h"

#include <algorithm>

namespace harkwell::audio {

EventId StreamEventRegistry::Add(StreamEvent event, EventCallback callback) {
  if (!callback) return 0;
  std::lock_guard lock(entriesMutex_);
  EventId id = nextId_++;
  entries_.push_back({id, event, std::move(callback)});
  return id;
}

bool StreamEventRegistry::Remove(EventId id) {
  // A recursive lock: a callback may remove itself from inside Raise.
  std::lock_guard dispatch(dispatchMutex_);
  std::lock_guard lock(entriesMutex_);
  auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& entry) { return entry.id == id; });
  if (found == entries_.end()) return false;
  entries_.erase(found);
  return true;
}

void StreamEventRegistry::Raise(StreamEvent event) {
  std::lock_guard dispatch(dispatchMutex_);
  std::vector<std::pair<EventId, EventCallback>> due;
  {
    std::lock_guard lock(entriesMutex_);
    for (const Entry& entry : entries_) {
      if (entry.event == event) due.emplace_back(entry.id, entry.callback);
    }
  }
  for (auto& [id, callback] : due) {
    bool stillRegistered;
    {
      std::lock_guard lock(entriesMutex_);
      stillRegistered =
          std::any_of(entries_.begin(), entries_.end(), [id = id](const Entry& entry) { return entry.id == id; });
    }
    if (stillRegistered) callback();
  }
}

}  // namespace harkwell::audio
