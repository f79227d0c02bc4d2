// Finding this program's children and their descendants through /proc.
#include "video/child_processes.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace harkwell {
namespace {

// `parent` is 0 when the stat file could not be read.
struct ProcessFacts {
  pid_t parent = 0;
  std::vector<std::string> arguments;
};

// The parent comes after the command name, which may itself hold spaces and
// parentheses: it is read from after the last ")".
pid_t ParentOf(const std::filesystem::path& statFile) {
  std::ifstream in(statFile);
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  // At least one character must follow ") S " (the ")", the space, the state letter and a second
  // space). An unreadable or empty stat file gives 0.
  if (close == std::string::npos || close + 4 >= stat.size()) return 0;
  // ") S 1234 ..."
  return static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
}

std::vector<std::string> ArgumentsOf(const std::filesystem::path& cmdlineFile) {
  // /proc cmdline separates arguments with NUL bytes. A trailing NUL adds no empty argument, and
  // an empty file gives none at all.
  std::ifstream in(cmdlineFile, std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(in, argument, '\0')) arguments.push_back(argument);
  return arguments;
}

std::map<pid_t, ProcessFacts> Processes() {
  std::map<pid_t, ProcessFacts> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only directories named by digits alone are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
    ProcessFacts facts{ParentOf(entry.path() / "stat"), ArgumentsOf(entry.path() / "cmdline")};
    // Processes whose parent reads as 0 are left out, including those that ended during the scan
    // and pid 1.
    if (facts.parent != 0) processes.emplace(pid, std::move(facts));
  }
  return processes;
}

// Depth first: each pid is added before its children, and every level scans the whole map. The map
// is a snapshot, so a process started after it was taken is not found.
void CollectDescendants(const std::map<pid_t, ProcessFacts>& processes, pid_t root, std::vector<pid_t>& found) {
  found.push_back(root);
  for (const auto& [pid, facts] : processes) {
    if (facts.parent == root) CollectDescendants(processes, pid, found);
  }
}

}  // namespace

int EndChildProcessesWith(std::string_view argument) {
  const std::map<pid_t, ProcessFacts> processes = Processes();
  std::vector<pid_t> ending;
  for (const auto& [pid, facts] : processes) {
    // Only direct children of this program are matched by argument; their descendants are added
    // whatever their arguments.
    if (facts.parent != ::getpid()) continue;
    for (const std::string& held : facts.arguments) {
      // An argument must equal `argument` exactly; a substring does not count.
      if (held == argument) {
        CollectDescendants(processes, pid, ending);
        // Stopping at the first match keeps a child that holds the argument twice from having its
        // tree added twice.
        break;
      }
    }
  }
  // SIGTERM is sent without waiting and without checking the result of kill.
  for (const pid_t pid : ending) ::kill(pid, SIGTERM);
  // The count includes the matched children themselves and counts every signal sent, delivered or
  // not.
  return static_cast<int>(ending.size());
}

}  // namespace harkwell
