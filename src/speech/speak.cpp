// The program-wide Speak and the pointer to the queue it forwards to. A mutex,
// not an atomic pointer, so a queue is never used after Shutdown detached it.
#include "speech/speak.h"

#include <mutex>

#include "speech/announcement_queue.h"

namespace harkwell {
namespace {

std::mutex programQueueMutex;
AnnouncementQueue* programQueue = nullptr;  // guarded by programQueueMutex

}  // namespace

void Speak(std::string_view text, bool interrupt) {
  std::lock_guard lock(programQueueMutex);
  if (programQueue != nullptr) programQueue->Speak(text, interrupt);
}

namespace speech_internal {

void SetProgramQueue(AnnouncementQueue* queue) {
  std::lock_guard lock(programQueueMutex);
  programQueue = queue;
}

void ClearProgramQueue(AnnouncementQueue* queue) {
  std::lock_guard lock(programQueueMutex);
  if (programQueue == queue) programQueue = nullptr;
}

}  // namespace speech_internal
}  // namespace harkwell
