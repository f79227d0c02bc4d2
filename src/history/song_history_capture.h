// The song-history part of the main window's stream-title handler: the title
// a station announces is kept, and spoken when track changes are announced.
#pragma once

#include <functional>
#include <string_view>

namespace harkwell {

// Called on the UI thread with the playing stream's normalised StreamTitle
// (empty when nothing plays or the station sent none). A non-empty title is
// added to the song history (a repeat of the newest entry is not stored
// again, and only the newest 100 remain) and, when `announceTrackChange` is
// on, spoken with interrupt whether or not it was stored. `speak` defaults to
// the program's Speak. False when the title was empty and nothing happened.
bool CaptureStreamTitle(std::string_view streamTitle, bool announceTrackChange,
                        const std::function<void(std::string_view text, bool interrupt)>& speak = {});

}  // namespace harkwell
