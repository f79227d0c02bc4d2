// Ending the programs libmpv started for us. mpv's YouTube hook runs yt-dlp
// with the page address and waits for it; a player cannot be destroyed
// before that wait is over, which could hold the program's closing for as
// long as yt-dlp takes.
#pragma once

#include <string_view>

namespace harkwell {

// Sends SIGTERM to every child process of this program whose command line
// holds `argument` as one of its arguments, and to their descendants. The
// number of processes signalled.
int EndChildProcessesWith(std::string_view argument);

}  // namespace harkwell
