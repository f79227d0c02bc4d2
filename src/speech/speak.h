// The program-wide Speak: every subsystem announces through it, from any
// thread, at any time. It forwards to the enabled announcement queue, if any.
#pragma once

#include <string_view>

namespace harkwell {

class AnnouncementQueue;

// Queues `text` on the program's announcement queue; dropped silently before
// the queue is enabled and after it is shut down.
void Speak(std::string_view text, bool interrupt);

namespace speech_internal {
// Called by AnnouncementQueue::Enable and ::Shutdown.
void SetProgramQueue(AnnouncementQueue* queue);
// Clears the program queue only when it is still `queue`.
void ClearProgramQueue(AnnouncementQueue* queue);
}  // namespace speech_internal

}  // namespace harkwell
