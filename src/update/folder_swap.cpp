// Replacing a portable copy's program folder through a detached script.
#include "update/folder_swap.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// The program's environment, passed unchanged to the script.
extern char** environ;

namespace harkwell {
namespace {

constexpr const char* kShell = "/bin/bash";

// The script waits up to 600 × 0.1 s for the program to end, then copies into the new folder every
// entry it lacks. It swaps the folders by renaming them and starts the new program. The start
// counts as successful when the file named by HARKWELL_UPDATE_STARTED appears, when the program
// still runs after 300 × 0.1 s, or when it ended with status 0. Otherwise the old folder is moved
// back.
constexpr std::string_view kScript = R"script(#!/bin/bash
# Replaces Harkwell's program folder with a new one once the running program
# has ended. Written by the program at update time; every path arrives as an
# argument and is only ever used quoted.
#   $1 the running program's process id    $2 the program folder
#   $3 the new program folder               $4 the work folder beside them
#   $5 the program's file name              $6 the log file
set -u
pid=$1 app=$2 new=$3 work=$4 program=$5 log=$6
old=$work/old
started=$work/started
cd -- "${HOME:-/}" 2>/dev/null || cd /

note() { printf '%s update: %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$1" >>"$log" 2>/dev/null; }
start_program() { "$app/$program" </dev/null >/dev/null 2>&1 & }
# Leaves the program folder as it is; the work folder goes unless it holds
# the old program folder.
give_up() {
  note "$1"
  [ -e "$old" ] || [ -L "$old" ] || rm -rf -- "$work"
  [ -d "$app" ] && start_program
  exit 1
}

# 1. The program must have ended before its folder moves (at most 60 s).
for ((tries = 0; tries < 600; tries++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  note "the program did not end; nothing was changed"
  rm -rf -- "$work"
  exit 1
fi

# 2. Everything of the old folder that the new one lacks (the settings, the
#    database, the user's own files) is copied into it; the old folder stays
#    untouched until the new program has started.
carry_user_files() {
  cd -- "$app" || return 1
  find . -mindepth 1 -print0 | while IFS= read -r -d '' entry; do
    if [ -e "$new/$entry" ] || [ -L "$new/$entry" ]; then continue; fi
    if [ -d "$entry" ] && [ ! -L "$entry" ]; then
      mkdir -p -- "$new/$entry" || exit 1
    else
      cp -a -- "$entry" "$new/$entry" || exit 1
    fi
  done
}
( carry_user_files ) || give_up "the user's files could not be copied; nothing was changed"

# 3. The folders change places by renaming, side by side on one file system.
mv -T -- "$app" "$old" || give_up "the program folder could not be moved; nothing was changed"
if ! mv -T -- "$new" "$app"; then
  mv -T -- "$old" "$app" || { note "the old folder could not be put back: it is $old"; exit 1; }
  give_up "the new folder could not be moved in; the old one is back"
fi

# 4. The new program counts as started once its window is up (it creates
#    the file named by HARKWELL_UPDATE_STARTED), while it still runs after
#    30 s, or when it ended well.
HARKWELL_UPDATE_STARTED=$started "$app/$program" </dev/null >/dev/null 2>&1 &
child=$!
for ((tries = 0; tries < 300; tries++)); do
  [ -e "$started" ] && break
  kill -0 "$child" 2>/dev/null || break
  sleep 0.1
done
status=0
if [ ! -e "$started" ] && ! kill -0 "$child" 2>/dev/null; then
  wait "$child"
  status=$?
fi
if [ "$status" -eq 0 ]; then
  note "updated"
  rm -rf -- "$work"
  exit 0
fi

# 5. The new program failed: the old folder goes back and starts again.
if mv -T -- "$app" "$work/failed" && mv -T -- "$old" "$app"; then
  give_up "the new program ended with status $status; the old one is back"
fi
note "the new program ended with status $status and the old folder could not be put back: it is $old"
exit 1
)script";

bool WriteScript(const std::filesystem::path& path, std::string& problem) {
  // O_EXCL and O_NOFOLLOW refuse any existing file or link at the path. Mode 0700 lets only the
  // owner read and run it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    problem = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  std::string_view rest = kScript;
  while (!rest.empty()) {
    const ssize_t count = ::write(fd, rest.data(), rest.size());
    if (count < 0 && errno == EINTR) continue;
    // A failed or zero-byte write stops the loop; the unwritten rest then reports the failure
    // below.
    if (count <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(count));
  }
  const bool closed = ::close(fd) == 0;
  if (!rest.empty() || !closed) {
    problem = "cannot write " + path.string();
    return false;
  }
  return true;
}

// The script runs in a session of its own with plain signal handling, the
// standard streams on /dev/null and none of the program's other descriptors
// (a socket it kept open would outlive the program).
bool Spawn(const std::vector<std::string>& arguments, std::string& problem) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Standard input and output go to /dev/null, and standard error becomes a copy of output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Descriptors 3 and above are closed in the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  sigset_t defaults;
  // The empty mask unblocks every signal in the script.
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals would stay ignored across exec; handled ones reset anyway.
  for (const int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTTIN, SIGTTOU, SIGTSTP}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // SETSID gives the script a session of its own, apart from the program's. The other two flags
  // apply the mask and the default dispositions set above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  // posix_spawn wants non-const pointers. The strings stay alive for the call, and argv[0] is the
  // shell itself, so the script's $1 is the process id.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn returns its error number rather than setting errno, hence strerror(error) below.
  const int error = ::posix_spawn(&child, kShell, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    problem = std::string("cannot start ") + kShell + ": " + std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace

std::string_view FolderSwapScript() { return kScript; }

std::optional<std::filesystem::path> CreateWorkFolderBeside(const std::filesystem::path& programFolder) {
  const std::filesystem::path parent = programFolder.parent_path();
  // Refuses a path with no parent, such as a bare relative name, or one that is its own parent,
  // such as "/".
  if (parent.empty() || parent == programFolder) return std::nullopt;
  std::string pattern = (parent / ".harkwell-update-XXXXXX").string();
  // mkdtemp replaces the six X's in place and creates the folder owner-only. It fails, for
  // example, when the parent is not writable.
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(pattern);
}

bool StartFolderSwap(const FolderSwap& swap, std::string& problem) {
  const std::filesystem::path script = swap.workFolder / "update.sh";
  if (!WriteScript(script, problem)) return false;
  // The order matches the script's $1..$6. Without a log file, notes go to /dev/null.
  return Spawn({kShell, script.string(), std::to_string(swap.programPid), swap.programFolder.string(),
                swap.newFolder.string(), swap.workFolder.string(), swap.programName,
                swap.logFile.empty() ? std::string("/dev/null") : swap.logFile.string()},
               problem);
}

void ReportStartedAfterUpdate() {
  const char* path = std::getenv(kUpdateStartedVariable);
  // An unset variable means the program was not started by the script; only absolute paths are
  // used.
  if (path == nullptr || path[0] != '/') return;
  // Creating the file is the whole signal. O_EXCL leaves an existing file untouched, and a failure
  // is ignored.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace harkwell
