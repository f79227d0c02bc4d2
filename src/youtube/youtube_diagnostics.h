// "Test YouTube playback": whether yt-dlp runs and which version it is, and
// whether a JavaScript runtime current YouTube extraction needs is there
// (deno, or node 20 or newer). Gathering runs programs: worker threads only.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "base/ui_port.h"
#include "settings/environment.h"
#include "youtube/ytdlp_command.h"

namespace harkwell {

struct JavaScriptRuntime {
  std::string name;     // "deno" or "node"
  std::string version;  // as the runtime prints it ("2.1.4", "v20.11.1")
  bool recentEnough = false;
};

struct YouTubeDiagnostics {
  std::string ytdlpPath;
  bool ytdlpAvailable = false;
  std::string ytdlpVersion;  // empty: yt-dlp did not run or printed nothing
  bool libmpvAvailable = false;
  std::optional<JavaScriptRuntime> javaScript;  // deno when found, else node
  std::string logFile;
};

struct DiagnosticsReport {
  std::string text;
  MessageIcon icon = MessageIcon::Information;
};

// True for node "v20.0.0" and later.
bool IsNodeRecentEnough(std::string_view version);
// The first line of a version output, trailing blanks removed.
std::string FirstLine(std::string_view output);

// Runs "deno --version", else "node --version", found on $PATH.
std::optional<JavaScriptRuntime> FindJavaScriptRuntime(const EnvironmentLookup& environment,
                                                      const std::atomic<bool>* cancel);
// "yt-dlp --version" (10 s at most).
std::string YtdlpVersion(const YtdlpProgram& ytdlp, const std::atomic<bool>* cancel);

// The message box's text and icon, in the UI language.
DiagnosticsReport BuildDiagnosticsReport(const YouTubeDiagnostics& facts);

}  // namespace harkwell
