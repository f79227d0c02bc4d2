// The argument vectors of yt-dlp and one run of it.
#include "youtube/ytdlp_command.h"

#include <unistd.h>

#include <system_error>

#include "support/log.h"

namespace harkwell {
namespace {

// The format selector yt-dlp reads after "-f"; it tries the alternatives separated by "/" from
// left to right, and the last one is a fixed format code.
constexpr const char* kAudioFormat = "bestaudio[ext=m4a]/bestaudio[acodec=aac]/140";

// Gives the log line in RunYtdlp a word for each outcome. The "?" after the switch covers a value
// that matches none of the named cases.
const char* OutcomeName(ChildProcessResult::Outcome outcome) {
  switch (outcome) {
    case ChildProcessResult::Outcome::Exited: return "exited";
    case ChildProcessResult::Outcome::Signalled: return "killed by a signal";
    case ChildProcessResult::Outcome::TimedOut: return "timed out";
    case ChildProcessResult::Outcome::Cancelled: return "cancelled";
    case ChildProcessResult::Outcome::FailedToStart: return "failed to start";
  }
  return "?";
}

// The last line yt-dlp wrote to standard error: its error message.
std::string LastLine(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Trailing line breaks are removed first, so a message that ends in "\n" still gives its last
  // non-empty line. For example, "warn\nERROR: x\n" gives "ERROR: x".
  const auto start = text.find_last_of('\n');
  text = start == std::string_view::npos ? text : text.substr(start + 1);
  // The log line keeps at most 300 bytes of the message. substr returns a shorter text whole.
  return std::string(text.substr(0, 300));
}

}  // namespace

// The error_code overload of is_regular_file does not throw when the path cannot be inspected; it
// reads false. An empty path stops the check before the filesystem is touched, and access with
// X_OK also requires execute permission.
bool IsYtdlpAvailable(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> VersionArguments() { return {"--version"}; }

// For example, query "cats" with count 20 gives "ytsearch20:cats". The whole search is one
// argument after "--".
std::vector<std::string> SearchArguments(std::string_view query, int count) {
  return {"--flat-playlist", "--dump-json", "--", "ytsearch" + std::to_string(count) + ":" + std::string(query)};
}

std::vector<std::string> PlaylistArguments(std::string_view playlistUrl) {
  return {"--flat-playlist", "--dump-json", "--", std::string(playlistUrl)};
}

std::vector<std::string> DownloadArguments(DownloadKind kind, std::string_view outputTemplate,
                                           std::string_view watchUrl) {
  std::vector<std::string> arguments = {"-f", kAudioFormat, "--no-playlist", "--no-progress",
                                        "--no-warnings", "--quiet"};
  // Folder and Refresh both add "--no-overwrites", each at its own place in the list; Cache adds
  // it nowhere.
  if (kind == DownloadKind::Folder) arguments.push_back("--no-overwrites");
  arguments.push_back("--embed-chapters");
  if (kind == DownloadKind::Refresh) arguments.push_back("--no-overwrites");
  // The output template and the URL always come last, and the URL follows "--", so a URL that
  // begins with "-" is not read as an option.
  arguments.insert(arguments.end(), {"-o", std::string(outputTemplate), "--", std::string(watchUrl)});
  return arguments;
}

ChildProcessResult RunYtdlp(const YtdlpProgram& program, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout, const std::atomic<bool>* cancel) {
  ChildProcessRequest request;
  request.program = program.path;
  // One extra slot is reserved for the "--ignore-config" that goes before the caller's arguments.
  request.arguments.reserve(arguments.size() + 1);
  request.arguments.push_back("--ignore-config");
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.workingFolder = program.workingFolder;
  request.timeout = timeout;
  request.cancel = cancel;
  ChildProcessResult result = RunChildProcess(request);
  // A cancelled run is not logged, because the caller asked for it. Every other failure logs its
  // outcome, its exit code and the last line of standard error.
  if (!result.Succeeded() && result.outcome != ChildProcessResult::Outcome::Cancelled) {
    LogFormat("YouTube", "yt-dlp %s (exit code %d): %s", OutcomeName(result.outcome), result.exitCode,
              LastLine(result.errors).c_str());
  }
  return result;
}

}  // namespace harkwell
