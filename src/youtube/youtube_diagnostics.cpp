// The YouTube diagnostics box.
#include "youtube/youtube_diagnostics.h"

#include <charconv>

#include "i18n/localize.h"
#include "settings/ytdlp_location.h"

namespace harkwell {
namespace {

// The oldest node major version that IsNodeRecentEnough accepts.
constexpr int kNodeMinimumMajor = 20;

std::string RunForVersion(const std::string& program, const std::atomic<bool>* cancel) {
  ChildProcessRequest request;
  request.program = program;
  request.arguments = {"--version"};
  request.timeout = kYtdlpVersionTimeout;
  request.cancel = cancel;
  // A version line is short; the cap bounds how much output a program can make this read.
  request.maxOutputBytes = 4096;
  const ChildProcessResult run = RunChildProcess(request);
  // Any failure gives an empty string, which FindJavaScriptRuntime treats as not found.
  return run.Succeeded() ? FirstLine(run.output) : std::string();
}

std::string JavaScriptLine(const std::optional<JavaScriptRuntime>& runtime) {
  std::string line = Localize("JavaScript runtime for YouTube: ");
  if (!runtime) return line + Localize("not found: current YouTube needs deno, or node 20 or newer");
  line += runtime->name + " " + runtime->version;
  if (!runtime->recentEnough) line += Localize(" (too old: node 20 or newer is needed)");
  return line;
}

}  // namespace

bool IsNodeRecentEnough(std::string_view version) {
  // Trace: "v20.11.1" drops the v, from_chars reads 20 and stops at the dot, and 20 >= 20 is true.
  // "v18.19.0" gives 18, which is false. "" or "vx" parse nothing, which is false.
  if (version.starts_with('v')) version.remove_prefix(1);
  int major = 0;
  const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), major);
  return error == std::errc() && end != version.data() && major >= kNodeMinimumMajor;
}

std::string FirstLine(std::string_view output) {
  // Without a newline, find gives npos and the whole output is kept. A trailing "\r" is removed,
  // so CRLF line ends do not show.
  output = output.substr(0, output.find('\n'));
  while (!output.empty() && (output.back() == '\r' || output.back() == ' ' || output.back() == '\t')) {
    output.remove_suffix(1);
  }
  return std::string(output);
}

std::optional<JavaScriptRuntime> FindJavaScriptRuntime(const EnvironmentLookup& environment,
                                                      const std::atomic<bool>* cancel) {
  if (const std::string deno = FindProgramOnPath("deno", environment); !deno.empty()) {
    std::string version = RunForVersion(deno, cancel);  // "deno 2.1.4 (stable, release, ...)"
    // For example, "deno 2.1.4 (stable, ...)" loses its "deno " prefix, then everything from the
    // first space, leaving "2.1.4". Deno counts as recent enough at any version; an empty version
    // falls through to node.
    if (version.starts_with("deno ")) version.erase(0, 5);
    version = version.substr(0, version.find(' '));
    if (!version.empty()) return JavaScriptRuntime{"deno", version, true};
  }
  if (const std::string node = FindProgramOnPath("node", environment); !node.empty()) {
    const std::string version = RunForVersion(node, cancel);  // "v20.11.1"
    if (!version.empty()) return JavaScriptRuntime{"node", version, IsNodeRecentEnough(version)};
  }
  return std::nullopt;
}

std::string YtdlpVersion(const YtdlpProgram& ytdlp, const std::atomic<bool>* cancel) {
  const ChildProcessResult run = RunYtdlp(ytdlp, VersionArguments(), kYtdlpVersionTimeout, cancel);
  // Unlike RunForVersion, this checks only that yt-dlp exited, not Succeeded().
  return run.outcome == ChildProcessResult::Outcome::Exited ? FirstLine(run.output) : std::string();
}

DiagnosticsReport BuildDiagnosticsReport(const YouTubeDiagnostics& facts) {
  // Three outcomes, checked in order: not found (warning), found but no version (error), and
  // otherwise the full report (information).
  if (!facts.ytdlpAvailable) {
    return {Localize("yt-dlp not found.\n\nHarkwell looks for it in:\n  - %LOCALAPPDATA%\\Harkwell\\yt-dlp.exe\n"
                     "  - <install>\\lib\\yt-dlp.exe\n  - system PATH"),
            MessageIcon::Warning};
  }
  if (facts.ytdlpVersion.empty()) {
    return {Localize("yt-dlp is present but failed to run.\n\nPath: ") + facts.ytdlpPath, MessageIcon::Error};
  }
  // Each fixed phrase is localized on its own; paths and versions go in as they are.
  std::string text = Localize("yt-dlp is working.\n\nPath: ") + facts.ytdlpPath + "\n" + Localize("Version: ") +
                     facts.ytdlpVersion + "\n" + JavaScriptLine(facts.javaScript) + "\n\n" +
                     Localize("libmpv (for video / fallback): ") +
                     Localize(facts.libmpvAvailable ? "available" : "not available") + "\n" +
                     Localize("If a YouTube video still fails, check the log file at:\n") + facts.logFile;
  return {text, MessageIcon::Information};
}

}  // namespace harkwell
