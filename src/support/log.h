// The diagnostic log: one UTF-8 line per event, with local time stamp and tag,
// in $XDG_STATE_HOME/Harkwell/harkwell.log, rotated past 1 MiB. Any thread may
// log; logging never fails loudly and never stops the program.
#pragma once

#include <filesystem>
#include <string_view>

namespace harkwell {

// Starts logging to the standard location (created when missing).
void LogStart();
// Starts logging to `file` (tests, and callers that know better).
void LogStart(const std::filesystem::path& file);
void LogStop();
void LogLine(std::string_view tag, std::string_view message);
// printf-style; the message is cut at 2,047 bytes.
void LogFormat(std::string_view tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The log file's path (empty before LogStart).
std::filesystem::path LogFilePath();

}  // namespace harkwell
