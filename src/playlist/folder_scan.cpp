// Folder listings read straight from readdir(): the entry types come with the
// names, so a scan of tens of thousands of files costs no per-entry stat() and
// no path objects; an unreadable or vanishing folder yields nothing.
#include "playlist/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "playlist/audio_extensions.h"

namespace harkwell {
namespace {

struct FolderEntry {
  std::string name;
  bool isFolder = false;
};

enum class EntryKind { File, Folder, Other };

enum class LinkRule { Skip, Follow };

struct FolderCloser {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using FolderListing = std::unique_ptr<DIR, FolderCloser>;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// File systems that do not report entry types (DT_UNKNOWN) are asked with a
// stat of the entry itself; one that cannot be asked counts as a plain file.
bool IsSymbolicLink(int folderFd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_LNK;
  struct stat info {};
  return ::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// A link counts as what it points to. A FIFO, socket or device is Other: it
// is no song whatever its name, and opening it could block for ever.
EntryKind KindOf(int folderFd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
  }
  struct stat info {};
  if (::fstatat(folderFd, entry.d_name, &info, 0) != 0) return EntryKind::File;  // fails later, like a missing file
  if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
  return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

// One level of `folder`, sorted by name bytes so results do not depend on the
// file system's own order. False when the folder cannot be listed; a NUL byte
// would make the system list another folder than the one named.
bool ListFolder(std::string_view folder, LinkRule links, std::vector<FolderEntry>& entries) {
  if (folder.find('\0') != std::string_view::npos) return false;
  const FolderListing listing(::opendir(std::string(folder).c_str()));
  if (!listing) return false;
  const int folderFd = ::dirfd(listing.get());
  while (true) {
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) break;  // the end, or a read error: keep what was listed
    if (IsDotOrDotDot(entry->d_name)) continue;
    if (links == LinkRule::Skip && IsSymbolicLink(folderFd, *entry)) continue;
    const EntryKind kind = KindOf(folderFd, *entry);
    if (kind != EntryKind::Other) entries.push_back({entry->d_name, kind == EntryKind::Folder});
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string child(folder);
  if (child.empty() || child.back() != '/') child += '/';
  child += name;
  return child;
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

void ScanFolder(std::string_view folder, std::vector<std::string>& list, int depth) {
  if (depth > kMaxFolderScanDepth) return;
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, LinkRule::Skip, entries)) return;
  for (const FolderEntry& entry : entries) {
    std::string child = JoinPath(folder, entry.name);
    if (entry.isFolder) {
      ScanFolder(child, list, depth + 1);
    } else if (HasSupportedAudioExtension(child)) {
      list.push_back(std::move(child));
    }
  }
}

std::vector<std::string> ScanFolderSorted(std::string_view folder) {
  std::vector<std::string> list;
  ScanFolder(folder, list, 0);
  std::sort(list.begin(), list.end());
  return list;
}

int LoadContainingFolder(std::string_view path, PlayQueue& queue) {
  queue.Clear();
  const std::size_t slash = path.rfind('/');
  std::vector<FolderEntry> entries;
  if (slash == std::string_view::npos ||
      !ListFolder(path.substr(0, slash + 1), LinkRule::Follow, entries)) {
    queue.entries.emplace_back(path);
    return 0;
  }
  const std::string_view folderPart = path.substr(0, slash + 1);
  const std::string_view openedName = path.substr(slash + 1);
  // Names differing only in case are different files here: the exact name
  // wins, the first match ignoring case stands in for it when it is missing.
  int exact = -1;
  int ignoringCase = -1;
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder || !HasSupportedAudioExtension(entry.name)) continue;
    const int index = static_cast<int>(queue.entries.size());
    if (exact < 0 && entry.name == openedName) exact = index;
    if (ignoringCase < 0 && NamesEqualIgnoringCase(entry.name, openedName)) ignoringCase = index;
    queue.entries.push_back(std::string(folderPart) + entry.name);
  }
  if (exact >= 0) return exact;
  if (ignoringCase >= 0) return ignoringCase;
  // The opened file is not one the scan keeps: place it by name among the others.
  const auto position = std::upper_bound(queue.entries.begin(), queue.entries.end(), path,
                                         [](std::string_view a, const std::string& b) { return a < b; });
  const auto inserted = queue.entries.insert(position, std::string(path));
  return static_cast<int>(inserted - queue.entries.begin());
}

}  // namespace harkwell
