// Stream-title capture into the song_history table.
#include "history/song_history_capture.h"

#include "db/library_database.h"
#include "speech/speak.h"

namespace harkwell {

bool CaptureStreamTitle(std::string_view streamTitle, bool announceTrackChange,
                        const std::function<void(std::string_view text, bool interrupt)>& speak) {
  if (streamTitle.empty()) return false;
  // Stations repeat their metadata every few seconds; the database keeps one
  // entry per change and trims to the newest 100.
  AddSongHistory(streamTitle);
  if (announceTrackChange) {
    if (speak) {
      speak(streamTitle, true);
    } else {
      Speak(streamTitle, true);
    }
  }
  return true;
}

}  // namespace harkwell
