// The first play queue, from the command line's files.
#include "app/startup.h"

namespace harkwell {

PlayQueue InitialQueue(const std::vector<std::string>& fileArguments, const QueueHooks& hooks) {
  PlayQueue queue;
  for (const std::string& path : fileArguments) AppendLocation(hooks, path, queue.entries);
  return queue;
}

}  // namespace harkwell
