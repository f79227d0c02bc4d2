// Unpacking a downloaded program archive into a fresh folder, safely.
#include "update/archive_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "update/tar_reader.h"

namespace harkwell {
namespace {

using Components = std::vector<std::string>;

// The member's path as components without "." and empty ones; nothing when
// it is absolute or climbs with "..".
std::optional<Components> SafeComponents(std::string_view path) {
  // An empty path and a path starting with "/" are both refused.
  if (path.empty() || path.front() == '/') return std::nullopt;
  Components components;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    // When no slash is left, the last part has been taken and the loop ends.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Repeated slashes and "." parts vanish, so "a//./b" becomes a, b.
    if (part.empty() || part == ".") continue;
    // Any ".." is refused, even in "a/../b", which would stay inside.
    if (part == "..") return std::nullopt;
    components.emplace_back(part);
  }
  return components;
}

// Joins the first `count` components with "/"; the result is the key used for kinds_. For example,
// Joined({a,b,c}, 2) is "a/b".
std::string Joined(const Components& components, std::size_t count) {
  std::string joined;
  for (std::size_t at = 0; at < count; ++at) {
    if (at > 0) joined += '/';
    joined += components[at];
  }
  return joined;
}

struct CheckedMember {
  Components components;
  TarMemberKind kind;
};

// What the first pass learned about the archive.
class MemberCheck {
 public:
  explicit MemberCheck(const UnpackLimits& limits) : limits_(limits) {}

  // Empty when the member is acceptable so far.
  std::string Add(const TarMember& member) {
    // The count is raised before the comparison, so the member after maxMembers is the first one
    // refused.
    if (++count_ > limits_.maxMembers) return "the archive has too many members";
    if (member.kind == TarMemberKind::kOther) {
      return "the member \"" + member.path + "\" is a device, pipe or other special file (type " +
             std::string(1, member.typeFlag == 0 ? '?' : member.typeFlag) + ")";
    }
    const std::optional<Components> components = SafeComponents(member.path);
    if (!components) return "the member \"" + member.path + "\" has an absolute path or climbs with \"..\"";
    // A path that reduces to nothing, such as "./", is accepted only as a directory. The second
    // pass skips it.
    if (components->empty()) {
      return member.kind == TarMemberKind::kDirectory ? "" : "the member \"" + member.path + "\" has no name";
    }
    // Each ancestor prefix must be unknown or a directory, and is then recorded as a directory
    // (emplace keeps any existing entry). So "a/b" after a file "a" is refused.
    for (std::size_t depth = 1; depth < components->size(); ++depth) {
      const auto found = kinds_.find(Joined(*components, depth));
      if (found != kinds_.end() && found->second != TarMemberKind::kDirectory) {
        return "the member \"" + member.path + "\" lies beneath a file or link";
      }
      kinds_.emplace(Joined(*components, depth), TarMemberKind::kDirectory);
    }
    const std::string path = Joined(*components, components->size());
    const auto existing = kinds_.find(path);
    // A directory may repeat, for example an explicit "a/" after "a/b" implied it. Any other kind
    // of member on a known path is refused.
    if (existing != kinds_.end() &&
        (member.kind != TarMemberKind::kDirectory || existing->second != TarMemberKind::kDirectory)) {
      return "the member \"" + member.path + "\" appears twice";
    }
    // The target must already be recorded as a regular file, so a hard link that comes before its
    // target in the archive is refused.
    if (member.kind == TarMemberKind::kHardLink) {
      const std::optional<Components> target = SafeComponents(member.linkTarget);
      const auto found = target && !target->empty() ? kinds_.find(Joined(*target, target->size())) : kinds_.end();
      if (found == kinds_.end() || found->second != TarMemberKind::kFile) {
        return "the hard link \"" + member.path + "\" does not name an earlier file of the archive";
      }
    }
    if (member.kind == TarMemberKind::kSymbolicLink) {
      // Relative targets are only recorded here. They are walked in Finish, once every member, and
      // so every link, is known.
      if (member.linkTarget.empty() || member.linkTarget.front() == '/') {
        return "the link \"" + member.path + "\" points outside the archive";
      }
      links_.emplace_back(*components, member.linkTarget);
    }
    if (member.kind == TarMemberKind::kFile) {
      // Only regular files count toward maxBytes. bytes_ is 64-bit, so the sum of member sizes is
      // what gets compared.
      bytes_ += member.size;
      if (bytes_ > limits_.maxBytes) return "the archive unpacks to more than the allowed size";
    }
    // Overwrites an implied directory entry with the member's own kind; by the check above, that
    // can only be a directory again.
    kinds_[path] = member.kind;
    return {};
  }

  // Checks that need every member: each link's target, walked name by name
  // from the link's folder, stays inside and passes through no other link.
  std::string Finish() const {
    for (const auto& [link, target] : links_) {
      // Walking starts in the folder holding the link.
      Components at(link.begin(), link.end() - 1);
      std::string_view rest = target;
      bool last = rest.empty();
      while (!last) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        last = slash == std::string_view::npos;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
          // ".." above the archive's root is refused. For example, link "a/l" with target
          // "../../x" pops "a", then meets ".." at the root.
          if (at.empty()) return "the link \"" + Joined(link, link.size()) + "\" points outside the archive";
          at.pop_back();
          continue;
        }
        at.emplace_back(part);
        const auto found = kinds_.find(Joined(at, at.size()));
        // Only components before the last are tested against links. A target naming nothing in the
        // archive passes.
        if (!last && found != kinds_.end() && found->second == TarMemberKind::kSymbolicLink) {
          return "the link \"" + Joined(link, link.size()) + "\" points through another link";
        }
      }
    }
    return {};
  }

  // The folder holding the program, relative to the destination: "" when the
  // members sit at the top, else the one folder they all share.
  std::optional<std::string> ProgramFolder(std::string_view programName) const {
    std::set<std::string> tops;
    // Takes the first component of every path. For example, "app/bin" and "app/prog" give the
    // single top "app".
    for (const auto& [path, kind] : kinds_) tops.insert(path.substr(0, path.find('/')));
    std::string folder;
    // A single top becomes the program folder only when it is a directory. An archive holding just
    // the file "prog" keeps folder "" and looks for "prog" itself.
    if (tops.size() == 1 && kinds_.at(*tops.begin()) == TarMemberKind::kDirectory) folder = *tops.begin();
    const std::string program = folder.empty() ? std::string(programName) : folder + "/" + std::string(programName);
    const auto found = kinds_.find(program);
    // The program must be a regular file, not a link or a folder.
    if (found == kinds_.end() || found->second != TarMemberKind::kFile) return std::nullopt;
    return folder;
  }

 private:
  UnpackLimits limits_;
  std::size_t count_ = 0;
  std::uint64_t bytes_ = 0;
  std::map<std::string, TarMemberKind> kinds_;  // every path, folders implied by deeper members included
  // Each symbolic link's components with its raw target, walked by Finish.
  std::vector<std::pair<Components, std::string>> links_;
};

std::string SystemError(const std::string& what, const std::filesystem::path& path) {
  // Reads errno, so it must run straight after the failing call.
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Creates the folders of `components` below `root` (the checks made sure
// none of them is a link).
bool MakeFolders(const std::filesystem::path& root, const Components& components, std::size_t count,
                 std::string& problem) {
  std::filesystem::path folder = root;
  for (std::size_t at = 0; at < count; ++at) {
    folder /= components[at];
    // EEXIST is accepted because members share folders and folders are implied by deeper members.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      problem = SystemError("cannot create", folder);
      return false;
    }
  }
  return true;
}

bool WriteFile(TarReader& reader, const TarMember& member, const std::filesystem::path& path, std::string& problem) {
  // O_EXCL with O_NOFOLLOW makes creation fail on anything already at the path, link or not,
  // instead of following or overwriting it. The file starts owner-only.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem = SystemError("cannot create", path);
    return false;
  }
  bool written = reader.ReadData([&](std::string_view piece) {
    while (!piece.empty()) {
      const ssize_t count = ::write(fd, piece.data(), piece.size());
      // An interrupted write is retried. A write of zero bytes counts as a failure, so the loop
      // cannot spin.
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return false;
      piece.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
  });
  if (!written && problem.empty()) {
    // The reader's own error takes precedence. Otherwise errno still holds the failed write's
    // error.
    problem = reader.Error().empty() ? SystemError("cannot write", path) : reader.Error();
  }
  // Runs only after all data is written. The mask drops set-id bits and the owner always gets read
  // and write: 04755 becomes 0755, and 0444 becomes 0644.
  written = written && ::fchmod(fd, (member.mode & 0777) | 0600) == 0;
  // A failing close also counts as a failed write.
  if (::close(fd) != 0) written = false;
  if (!written && problem.empty()) problem = SystemError("cannot write", path);
  return written;
}

bool WriteMember(TarReader& reader, const TarMember& member, const Components& components,
                 const std::filesystem::path& destination, std::string& problem) {
  // Parent folders are made first because an archive may list a file before its folders, or never
  // list them.
  if (!MakeFolders(destination, components, components.size() - 1, problem)) return false;
  const std::filesystem::path path = destination / Joined(components, components.size());
  switch (member.kind) {
    case TarMemberKind::kDirectory:
      if (!MakeFolders(destination, components, components.size(), problem)) return false;
      // The owner always gets rwx so that later members can be written inside. For example, 0555
      // becomes 0755.
      if (::chmod(path.c_str(), (member.mode & 0777) | 0700) != 0) {
        problem = SystemError("cannot set the mode of", path);
        return false;
      }
      return true;
    case TarMemberKind::kFile:
      return WriteFile(reader, member, path, problem);
    case TarMemberKind::kSymbolicLink:
      if (::symlink(member.linkTarget.c_str(), path.c_str()) != 0) {
        problem = SystemError("cannot create the link", path);
        return false;
      }
      return true;
    case TarMemberKind::kHardLink: {
      // Dereferencing is sound because Add accepted only hard links whose target passed
      // SafeComponents.
      const Components target = *SafeComponents(member.linkTarget);
      const std::filesystem::path original = destination / Joined(target, target.size());
      // The original already exists on disk: Add required it to come earlier, and this pass
      // follows the same order.
      if (::link(original.c_str(), path.c_str()) != 0) {
        problem = SystemError("cannot create the link", path);
        return false;
      }
      return true;
    }
    // Such members are refused by the first pass; if one arrives anyway, it falls through to the
    // error below.
    case TarMemberKind::kOther:
      break;
  }
  problem = "unexpected member " + member.path;
  return false;
}

}  // namespace

UnpackResult UnpackProgramArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                  std::string_view programName, const UnpackLimits& limits) {
  UnpackResult result;
  MemberCheck check(limits);
  {
    // The first reader lives in this block, so it is closed before the second pass opens the
    // archive again.
    TarReader reader(archive);
    TarMember member;
    while (result.problem.empty() && reader.Next(member)) result.problem = check.Add(member);
    // A reader error counts only when no member was refused first.
    if (result.problem.empty()) result.problem = reader.Error();
  }
  if (result.problem.empty()) result.problem = check.Finish();
  if (!result.problem.empty()) return result;
  const std::optional<std::string> folder = check.ProgramFolder(programName);
  if (!folder) {
    result.problem = "the archive holds no program named \"" + std::string(programName) + "\"";
    return result;
  }

  TarReader reader(archive);
  TarMember member;
  while (result.problem.empty() && reader.Next(member)) {
    const Components components = *SafeComponents(member.path);
    // Members like "./" have nothing to write.
    if (components.empty()) continue;
    // A failure shows up in result.problem, which ends the loop.
    WriteMember(reader, member, components, destination, result.problem);
  }
  if (result.problem.empty()) result.problem = reader.Error();
  result.ok = result.problem.empty();
  // programFolder is set only on success.
  if (result.ok) result.programFolder = folder->empty() ? destination : destination / *folder;
  return result;
}

}  // namespace harkwell
