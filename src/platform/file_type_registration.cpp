// File type registration for the current user through the XDG files.
#include "platform/file_type_registration.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/desktop_entry.h"
#include "platform/executable_path.h"
#include "platform/key_file_text.h"
#include "platform/media_mime_types.h"
#include "platform/program_icons.h"
#include "settings/atomic_file.h"
#include "support/log.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaults = "Default Applications";
constexpr std::string_view kAdded = "Added Associations";
constexpr std::string_view kRemoved = "Removed Associations";
constexpr std::string_view kCacheGroup = "MIME Cache";
const std::string kOurs(kDesktopEntryName);

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below $HOME.
fs::path XdgBase(const EnvironmentLookup& environment, std::string_view variable, std::string_view underHome) {
  if (const auto value = LookUp(environment, variable); value && !value->empty() && value->front() == '/') return *value;
  const auto home = LookUp(environment, "HOME");
  if (!home || home->empty() || home->front() != '/') return {};
  return fs::path(*home) / underHome;
}

std::vector<fs::path> XdgDataDirs(const EnvironmentLookup& environment) {
  std::string value = LookUp(environment, "XDG_DATA_DIRS").value_or("");
  if (value.empty()) value = "/usr/local/share:/usr/share";
  std::vector<fs::path> dirs;
  std::stringstream parts(value);
  for (std::string part; std::getline(parts, part, ':');) {
    if (!part.empty() && part.front() == '/') dirs.emplace_back(part);
  }
  return dirs;
}

fs::path ApplicationsFolder(const FileTypePlaces& places) { return places.dataHome / "applications"; }
fs::path EntryPath(const FileTypePlaces& places) { return ApplicationsFolder(places) / kDesktopEntryName; }
fs::path MimeAppsPath(const FileTypePlaces& places) { return places.configHome / "mimeapps.list"; }
fs::path CachePath(const FileTypePlaces& places) { return ApplicationsFolder(places) / "mimeinfo.cache"; }
// Stands for a program whose path cannot be written plainly in Exec=.
fs::path ProgramLinkPath(const FileTypePlaces& places) { return places.dataHome / "Harkwell" / "harkwell"; }

std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Writes `text` unless the file already holds it.
bool WriteIfChanged(const fs::path& path, const std::string& text) {
  if (ReadText(path) == text) return true;
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (WriteFileAtomically(path, text, NewFileAccess::Shared)) return true;
  LogFormat("FILETYPES", "cannot write %s", path.c_str());
  return false;
}

// `link` made to point at `target` (a link elsewhere is moved; a file that
// is not a link is left alone).
bool PointLinkAt(const fs::path& link, const fs::path& target) {
  std::error_code error;
  if (fs::is_symlink(link, error)) {
    if (fs::read_symlink(link, error) == target && !error) return true;
    fs::remove(link, error);
  } else if (fs::exists(link, error)) {
    return false;
  }
  fs::create_directories(link.parent_path(), error);
  fs::create_symlink(target, link, error);
  return !error;
}

// The Exec= program of this copy. A path with blanks or quotes is reached
// through a link without them: some readers of Exec= (xdg-mime among them)
// split a quoted path at its blank.
std::string ExecProgramFor(const FileTypePlaces& places) {
  const std::string program = places.program.string();
  if (IsPlainExecPath(program)) return program;
  const fs::path link = ProgramLinkPath(places);
  if (IsPlainExecPath(link.string()) && PointLinkAt(link, places.program)) return link.string();
  return ExecProgramField(places.program);
}

bool CopyIfChanged(const fs::path& from, const fs::path& to) {
  const auto content = ReadText(from);
  return !content || WriteIfChanged(to, *content);
}

// The program's icons in the user's own "hicolor" theme, for a copy whose
// icons no installed theme holds (a package's are found where they are).
bool CopyIcons(const FileTypePlaces& places) {
  if (places.iconTheme.empty()) return true;
  const fs::path userTheme = places.dataHome / "icons" / "hicolor";
  std::error_code error;
  if (fs::equivalent(places.iconTheme, userTheme, error)) return true;
  for (const fs::path& dir : places.dataDirs) {
    if (fs::equivalent(places.iconTheme, dir / "icons" / "hicolor", error)) return true;
  }
  bool written = true;
  for (fs::recursive_directory_iterator entry(places.iconTheme, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file(error) || entry->path().stem() != kIconName) continue;
    written = CopyIfChanged(entry->path(), userTheme / fs::relative(entry->path(), places.iconTheme, error)) && written;
  }
  return written;
}

std::vector<std::string> ListOf(const KeyFileText& file, std::string_view group, std::string_view key) {
  return SplitKeyFileList(file.Get(group, key).value_or(""));
}

void SetOrRemove(KeyFileText& file, std::string_view group, std::string_view key,
                 const std::vector<std::string>& items) {
  if (items.empty()) {
    file.Remove(group, key);
  } else {
    file.Set(group, key, JoinKeyFileList(items));
  }
}

// Takes this program's name out of every list of `group`.
void ForgetInGroup(KeyFileText& file, std::string_view group) {
  for (const std::string& key : file.Keys(group)) {
    std::vector<std::string> items = ListOf(file, group, key);
    const auto kept = std::remove(items.begin(), items.end(), kOurs);
    if (kept == items.end()) continue;
    items.erase(kept, items.end());
    SetOrRemove(file, group, key, items);
  }
}

// This program first among the defaults of `type`; the user's earlier
// choices stay behind it, so undoing gives them back.
void PutFirst(KeyFileText& mimeApps, std::string_view type) {
  std::vector<std::string> defaults = ListOf(mimeApps, kDefaults, type);
  if (!defaults.empty() && defaults.front() == kOurs) return;
  defaults.erase(std::remove(defaults.begin(), defaults.end(), kOurs), defaults.end());
  defaults.insert(defaults.begin(), kOurs);
  mimeApps.Set(kDefaults, type, JoinKeyFileList(defaults));
  // The user asked for this program now: an old "not with this program" goes.
  std::vector<std::string> removed = ListOf(mimeApps, kRemoved, type);
  const auto kept = std::remove(removed.begin(), removed.end(), kOurs);
  if (kept != removed.end()) {
    removed.erase(kept, removed.end());
    SetOrRemove(mimeApps, kRemoved, type, removed);
  }
}

bool RegisterDefaults(const FileTypePlaces& places) {
  KeyFileText mimeApps(ReadText(MimeAppsPath(places)).value_or(""));
  for (std::string_view type : AllMediaMimeTypes()) PutFirst(mimeApps, type);
  return WriteIfChanged(MimeAppsPath(places), mimeApps.Text());
}

// The user's MIME cache, when there is one, kept as update-desktop-database
// would rebuild it: the desktop falls back on it when mimeapps.list names no
// default, so a stale line would keep this program the default after undoing.
bool UpdateUserCache(const FileTypePlaces& places, bool listed) {
  const auto text = ReadText(CachePath(places));
  if (!text) return true;
  KeyFileText cache(*text);
  if (listed) {
    for (std::string_view type : AllMediaMimeTypes()) {
      std::vector<std::string> entries = ListOf(cache, kCacheGroup, type);
      if (std::find(entries.begin(), entries.end(), kOurs) != entries.end()) continue;
      entries.push_back(kOurs);
      cache.Set(kCacheGroup, type, JoinKeyFileList(entries));
    }
  } else {
    ForgetInGroup(cache, kCacheGroup);
  }
  return WriteIfChanged(CachePath(places), cache.Text());
}

// An installed entry of the same name (the package's) that the user's entry hides.
bool InstalledEntryExists(const FileTypePlaces& places) {
  std::error_code error;
  return std::any_of(places.dataDirs.begin(), places.dataDirs.end(), [&](const fs::path& dir) {
    return fs::is_regular_file(dir / "applications" / kDesktopEntryName, error);
  });
}

}  // namespace

FileTypePlaces FileTypePlacesFor(const EnvironmentLookup& environment, const fs::path& program) {
  FileTypePlaces places;
  places.dataHome = XdgBase(environment, "XDG_DATA_HOME", ".local/share");
  places.configHome = XdgBase(environment, "XDG_CONFIG_HOME", ".config");
  places.dataDirs = XdgDataDirs(environment);
  places.program = program;
  places.iconTheme = ProgramIconTheme(program.parent_path());
  return places;
}

FileTypePlaces CurrentFileTypePlaces() { return FileTypePlacesFor(ProcessEnvironment(), ExecutablePath()); }

bool IsRegisteredExtension(const FileTypePlaces& places, std::string_view extension) {
  const std::vector<std::string_view> types = MimeTypesOfExtension(extension);
  if (types.empty() || places.configHome.empty()) return false;
  std::error_code error;
  if (!fs::is_regular_file(EntryPath(places), error)) return false;
  const KeyFileText mimeApps(ReadText(MimeAppsPath(places)).value_or(""));
  return std::all_of(types.begin(), types.end(), [&](std::string_view type) {
    const std::vector<std::string> defaults = ListOf(mimeApps, kDefaults, type);
    return !defaults.empty() && defaults.front() == kOurs;
  });
}

bool RegisterAllFileTypes(const FileTypePlaces& places) {
  if (places.dataHome.empty() || places.configHome.empty() || places.program.empty()) return false;
  bool written = WriteIfChanged(EntryPath(places), DesktopEntryText(ExecProgramFor(places), true));
  written = CopyIcons(places) && written;
  written = RegisterDefaults(places) && written;
  written = UpdateUserCache(places, true) && written;
  return written;
}

bool UnregisterAllFileTypes(const FileTypePlaces& places) {
  if (places.dataHome.empty() || places.configHome.empty()) return false;
  bool written = true;
  if (auto text = ReadText(MimeAppsPath(places))) {
    KeyFileText mimeApps(*text);
    ForgetInGroup(mimeApps, kDefaults);
    ForgetInGroup(mimeApps, kAdded);
    written = WriteIfChanged(MimeAppsPath(places), mimeApps.Text());
  }
  std::error_code error;
  if (fs::is_regular_file(EntryPath(places), error)) {
    if (InstalledEntryExists(places)) {
      written = fs::remove(EntryPath(places), error) && written;
    } else {
      written = WriteIfChanged(EntryPath(places), DesktopEntryText(ExecProgramFor(places), false)) && written;
    }
  }
  written = UpdateUserCache(places, false) && written;
  return written;
}

bool RegisterAllFileTypes() { return RegisterAllFileTypes(CurrentFileTypePlaces()); }
bool UnregisterAllFileTypes() { return UnregisterAllFileTypes(CurrentFileTypePlaces()); }

}  // namespace harkwell
