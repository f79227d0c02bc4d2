// Event callbacks a stream raises on its own thread (metadata changed, download
// complete): a small registry whose Remove guarantees that the callback is not
// running and will not run again once it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace harkwell::audio {

enum class StreamEvent {
  MetadataChanged,   // a new stream metadata packet arrived (tag block 5)
  DownloadComplete,  // a finite network file has been read to its end
};

using EventId = std::uint64_t;
using EventCallback = std::function<void()>;

class StreamEventRegistry {
 public:
  EventId Add(StreamEvent event, EventCallback callback);
  // Safe from any thread, also from inside a callback of this registry.
  bool Remove(EventId id);
  // Calls every callback registered for `event`, on the calling thread.
  void Raise(StreamEvent event);

 private:
  struct Entry {
    EventId id;
    StreamEvent event;
    EventCallback callback;
  };
  std::mutex entriesMutex_;
  // Held while callbacks run so that Remove can wait for a running one.
  std::recursive_mutex dispatchMutex_;
  std::vector<Entry> entries_;
  EventId nextId_ = 1;
};

}  // namespace harkwell::audio
