// File type registration in a temporary home, checked with the desktop's own
// tools: desktop-file-validate, gio, xdg-mime, update-desktop-database. The
// program is a stub script that records the arguments it was started with.
#include "platform/file_type_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/child_process.h"
#include "platform/desktop_entry.h"
#include "platform/key_file_text.h"
#include "platform/media_mime_types.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The whole file is read as bytes; a missing file gives an empty string, because the failed stream
// yields nothing.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, std::string_view text) {
  // Parent folders are created first, so a test can write deep into the temporary home in one
  // call.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

bool HaveTools() {
  // Only these fixed /usr/bin paths are checked; tests that need the tools are skipped when any
  // one is missing.
  for (const char* tool : {"/usr/bin/gio", "/usr/bin/xdg-mime", "/usr/bin/desktop-file-validate",
                           "/usr/bin/update-desktop-database"}) {
    if (!fs::exists(tool)) return false;
  }
  return true;
}

ChildProcessResult RunTool(const fs::path& program, std::vector<std::string> arguments) {
  ChildProcessRequest request;
  request.program = program;
  request.arguments = std::move(arguments);
  // Each tool gets 30 seconds, after which RunChildProcess ends it.
  request.timeout = 30s;
  return RunChildProcess(request);
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// What xdg-mime answers for `type`.
std::string XdgMimeDefault(std::string_view type) {
  // xdg-mime prints the default entry's file name on a line, or nothing when there is none.
  return Trim(RunTool("/usr/bin/xdg-mime", {"query", "default", std::string(type)}).output);
}

// The default application gio names for `type` ("" when none): the end of
// gio's first line, "Default application for “TYPE”: NAME".
std::string GioDefault(std::string_view type) {
  const std::string output = RunTool("/usr/bin/gio", {"mime", std::string(type)}).output;
  const std::string first = output.substr(0, output.find('\n'));
  // rfind from position 0 is a prefix test; any other first line means no default, and "" is
  // returned.
  if (first.rfind("Default application", 0) != 0) return "";
  // Everything after the last ": " is taken, so "Default application for “audio/mpeg”:
  // player.desktop" gives "player.desktop".
  return first.substr(first.rfind(": ") + 2);
}

std::uint64_t InodeOf(const fs::path& path) {
  struct stat status {};
  // A failed stat gives 0; an inode that stays the same shows a file was not replaced by a newly
  // written one.
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A home of its own for each test; the desktop's tools read it from the
// environment, the registration from the places built from it.
class FileTypeRegistration : public testing::Test {
 protected:
  void SetUp() override {
    // The tools are needed by every test here, so the whole fixture skips without them.
    if (!HaveTools()) GTEST_SKIP() << "gio, xdg-mime or desktop-file-utils missing";
    // mkdtemp replaces the X's in place, so pattern then holds the created folder's path.
    char pattern[] = "/tmp/harkwell-filetypes.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    home_ = root_ / "home";
    fs::create_directories(home_);
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", "/usr/share", 1);
    // Desktop session variables are removed so that no running desktop decides which files the
    // tools read or which behaviour they follow.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY"}) {
      ::unsetenv(variable);
    }
    // The stub's folder name holds a blank and a non-ASCII letter, which the Exec= line must carry
    // through intact.
    program_ = MakeStub(root_ / "Portable Harkwell é" / "harkwell");
  }

  void TearDown() override {
    std::error_code error;
    // root_ stays empty when SetUp skipped before making it; the error_code form keeps a failed
    // removal from throwing.
    if (!root_.empty()) fs::remove_all(root_, error);
  }

  // A program that writes its argument count and arguments, one a line.
  fs::path MakeStub(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // Each run overwrites the arguments file with the argument count followed by one argument a
    // line, so "1\n<path>\n" means exactly one argument arrived.
    WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + Arguments().string() + "'\n");
    // The owner's execute bit lets the desktop start the stub.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return path;
  }

  fs::path Arguments() const { return root_ / "arguments.txt"; }
  // Places reads the process environment on every call, so a setenv earlier in a test takes effect
  // on the next call.
  FileTypePlaces Places() const { return FileTypePlacesFor(ProcessEnvironment(), program_); }
  fs::path Entry() const { return home_ / ".local/share/applications" / kDesktopEntryName; }
  fs::path MimeApps() const { return home_ / ".config/mimeapps.list"; }
  fs::path Cache() const { return home_ / ".local/share/applications/mimeinfo.cache"; }

  fs::path root_;
  fs::path home_;
  fs::path program_;
};

TEST_F(FileTypeRegistration, MakesTheProgramTheDefaultTheDesktopNamesAndStarts) {
  EXPECT_FALSE(IsRegisteredExtension(Places(), ".mp3"));
  ASSERT_TRUE(RegisterAllFileTypes(Places()));

  const ChildProcessResult validation = RunTool("/usr/bin/desktop-file-validate", {Entry().string()});
  EXPECT_TRUE(validation.Succeeded()) << validation.output << validation.errors;
  for (std::string_view type : {"audio/mpeg", "video/x-matroska", "audio/x-mpegurl", "video/mp2t"}) {
    EXPECT_EQ(GioDefault(type), kDesktopEntryName) << type;
    EXPECT_EQ(XdgMimeDefault(type), kDesktopEntryName) << type;
  }
  for (std::string_view extension : {".mp3", ".MP3", ".ogg", ".m3u8", ".mkv", ".ts"}) {
    EXPECT_TRUE(IsRegisteredExtension(Places(), extension)) << extension;
  }
  EXPECT_FALSE(IsRegisteredExtension(Places(), ".cda"));  // no type to claim
  EXPECT_FALSE(IsRegisteredExtension(Places(), ".txt"));

  // The folder's blank is reached through a link without one, and the file
  // named with a blank arrives as one argument.
  const std::string entry = ReadFile(Entry());
  const fs::path link = home_ / ".local/share/Harkwell/harkwell";
  // The program's folder has a blank, so Exec= names a link under the data home, followed by %F,
  // and that link points at the real program.
  EXPECT_NE(entry.find("\nExec=" + link.string() + " %F\n"), std::string::npos) << entry;
  EXPECT_EQ(fs::read_symlink(link), program_);
  const fs::path song = root_ / "a b.mp3";
  WriteFile(song, "ID3");
  ASSERT_TRUE(RunTool("/usr/bin/gio", {"open", song.string()}).Succeeded());
  // gio starts the program without waiting for it: the loop waits up to five seconds for the file,
  // and the extra 100 ms lets the stub finish writing.
  for (int attempt = 0; attempt < 100 && !fs::exists(Arguments()); ++attempt) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadFile(Arguments()), "1\n" + song.string() + "\n");
}

TEST_F(FileTypeRegistration, KeepsOtherProgramsLinesAndGivesTheUsersChoicesBack) {
  // A user's file with a comment, another program's associations and a removed association for
  // this program, which registration must respect or undo.
  const std::string original =
      "# my own choices\n"
      "[Added Associations]\n"
      "audio/mpeg=vlc.desktop;\n"
      "\n"
      "[Default Applications]\n"
      "image/png=eog.desktop;\n"
      "audio/mpeg=vlc.desktop;\n"
      "\n"
      "[Removed Associations]\n"
      "audio/flac=harkwell.desktop;\n"
      "text/plain=vlc.desktop;\n";
  WriteFile(MimeApps(), original);
  ASSERT_TRUE(RegisterAllFileTypes(Places()));
  const KeyFileText registered(ReadFile(MimeApps()));
  // This entry is put first in the existing default list, with the other program's entry kept
  // after it; a type with no default gets a new line.
  EXPECT_EQ(registered.Get("Default Applications", "audio/mpeg"), "harkwell.desktop;vlc.desktop;");
  EXPECT_EQ(registered.Get("Default Applications", "image/png"), "eog.desktop;");
  EXPECT_EQ(registered.Get("Default Applications", "audio/flac"), "harkwell.desktop;");
  // Asked for explicitly now: the old "not with this program" goes.
  EXPECT_EQ(registered.Get("Removed Associations", "audio/flac"), std::nullopt);
  EXPECT_NE(ReadFile(MimeApps()).find("# my own choices\n"), std::string::npos);

  ASSERT_TRUE(UnregisterAllFileTypes(Places()));
  const std::string undone = ReadFile(MimeApps());
  // Undoing restores every line of the user's file exactly, except the removed association
  // registration took out, which stays gone.
  EXPECT_EQ(undone,
            "# my own choices\n"
            "[Added Associations]\n"
            "audio/mpeg=vlc.desktop;\n"
            "\n"
            "[Default Applications]\n"
            "image/png=eog.desktop;\n"
            "audio/mpeg=vlc.desktop;\n"
            "\n"
            "[Removed Associations]\n"
            "text/plain=vlc.desktop;\n");
}

TEST_F(FileTypeRegistration, UndoingGivesTheSystemDefaultBackEvenWithAUserCache) {
  const std::vector<std::string_view> types = {"audio/mpeg", "video/x-matroska", "audio/x-scpls"};
  std::map<std::string_view, std::pair<std::string, std::string>> before;
  // Both tools' answers are recorded before registration, so undoing must bring back exactly
  // these.
  for (std::string_view type : types) before[type] = {GioDefault(type), XdgMimeDefault(type)};

  ASSERT_TRUE(RegisterAllFileTypes(Places()));
  // Someone rebuilt the user's cache meanwhile, which lists this program.
  ASSERT_TRUE(RunTool("/usr/bin/update-desktop-database", {(home_ / ".local/share/applications").string()}).Succeeded());
  // The rebuilt cache now names this entry, so unregistering has to take it out of the cache as
  // well.
  ASSERT_NE(ReadFile(Cache()).find(kDesktopEntryName), std::string::npos);
  ASSERT_TRUE(UnregisterAllFileTypes(Places()));

  for (std::string_view type : types) {
    EXPECT_EQ(GioDefault(type), before[type].first) << type;
    EXPECT_EQ(XdgMimeDefault(type), before[type].second) << type;
  }
  EXPECT_FALSE(IsRegisteredExtension(Places(), ".mp3"));
  // The entry stays for menus, valid, and offers to open nothing.
  const std::string entry = ReadFile(Entry());
  // The entry is kept but has no MimeType= line.
  EXPECT_EQ(entry.find("MimeType="), std::string::npos);
  EXPECT_TRUE(RunTool("/usr/bin/desktop-file-validate", {Entry().string()}).Succeeded());
}

// The cache as update-desktop-database would write it: each type's set of entries.
std::map<std::string, std::set<std::string>> CacheSets(const std::string& text) {
  // Entries are compared as sets per type, so the order within a line does not matter.
  const KeyFileText cache(text);
  std::map<std::string, std::set<std::string>> sets;
  for (const std::string& type : cache.Keys("MIME Cache")) {
    const std::vector<std::string> entries = SplitKeyFileList(cache.Get("MIME Cache", type).value_or(""));
    sets[type] = {entries.begin(), entries.end()};
  }
  return sets;
}

TEST_F(FileTypeRegistration, KeepsAUserCacheAsItsRebuildWouldBe) {
  // Another program's entry, so the cache has lines that are not ours.
  WriteFile(home_ / ".local/share/applications/other.desktop",
            "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\nMimeType=audio/mpeg;image/png;\n");
  ASSERT_TRUE(RunTool("/usr/bin/update-desktop-database", {(home_ / ".local/share/applications").string()}).Succeeded());
  // After registering and again after undoing, the edited cache must list the same entries for
  // each type as a rebuild by update-desktop-database.
  for (const bool registering : {true, false}) {
    ASSERT_TRUE(registering ? RegisterAllFileTypes(Places()) : UnregisterAllFileTypes(Places()));
    const std::string edited = ReadFile(Cache());
    ASSERT_TRUE(RunTool("/usr/bin/update-desktop-database", {(home_ / ".local/share/applications").string()}).Succeeded());
    EXPECT_EQ(CacheSets(edited), CacheSets(ReadFile(Cache()))) << (registering ? "registered" : "undone");
  }
}

TEST_F(FileTypeRegistration, FollowsAMovedCopyAndWritesNothingWhenAllIsInPlace) {
  ASSERT_TRUE(RegisterAllFileTypes(Places()));
  const std::uint64_t entryInode = InodeOf(Entry());
  const std::uint64_t mimeAppsInode = InodeOf(MimeApps());
  // Registering again with everything already in place must leave both files untouched, as their
  // unchanged inodes show.
  ASSERT_TRUE(RegisterAllFileTypes(Places()));
  EXPECT_EQ(InodeOf(Entry()), entryInode);
  EXPECT_EQ(InodeOf(MimeApps()), mimeAppsInode);

  // Moved to a folder without blanks: Exec= names it directly.
  const fs::path moved = root_ / "moved" / "harkwell";
  fs::create_directories(moved.parent_path());
  fs::rename(program_, moved);
  program_ = moved;
  // After the move, .mp3 is still reported as registered; registering again rewrites only the
  // entry, and mimeapps.list keeps its inode.
  ASSERT_TRUE(IsRegisteredExtension(Places(), ".mp3"));
  ASSERT_TRUE(RegisterAllFileTypes(Places()));
  EXPECT_NE(ReadFile(Entry()).find("\nExec=" + moved.string() + " %F\n"), std::string::npos);
  EXPECT_EQ(InodeOf(MimeApps()), mimeAppsInode);
  const fs::path song = root_ / "song.flac";
  WriteFile(song, "fLaC");
  ASSERT_TRUE(RunTool("/usr/bin/gio", {"open", song.string()}).Succeeded());
  for (int attempt = 0; attempt < 100 && !fs::exists(Arguments()); ++attempt) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadFile(Arguments()), "1\n" + song.string() + "\n");
}

TEST_F(FileTypeRegistration, QuotesAPathNoLinkCanStandFor) {
  // Even the link's place has a blank: the quoted path is the last resort.
  const fs::path spacedHome = root_ / "my home";
  ::setenv("XDG_DATA_HOME", (spacedHome / "data").c_str(), 1);
  // The data home now has a blank, so no link without one exists: Exec= quotes the program path,
  // and a file name with an apostrophe and $HOME must reach the stub unexpanded.
  FileTypePlaces places = Places();
  ASSERT_TRUE(RegisterAllFileTypes(places));
  const fs::path entry = spacedHome / "data/applications" / kDesktopEntryName;
  EXPECT_NE(ReadFile(entry).find("\nExec=\"" + program_.string() + "\" %F\n"), std::string::npos);
  EXPECT_TRUE(RunTool("/usr/bin/desktop-file-validate", {entry.string()}).Succeeded());
  const fs::path song = root_ / "it's $HOME.mp3";
  WriteFile(song, "ID3");
  ASSERT_TRUE(RunTool("/usr/bin/gio", {"open", song.string()}).Succeeded());
  for (int attempt = 0; attempt < 100 && !fs::exists(Arguments()); ++attempt) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadFile(Arguments()), "1\n" + song.string() + "\n");
}

TEST_F(FileTypeRegistration, UndoingLetsAnInstalledEntryShowThroughAndTouchesNothingUnregistered) {
  // Undoing when nothing was registered creates neither the association file nor the entry.
  ASSERT_TRUE(UnregisterAllFileTypes(Places()));
  EXPECT_FALSE(fs::exists(MimeApps()));
  EXPECT_FALSE(fs::exists(Entry()));

  const fs::path system = root_ / "system";
  // A copy of the entry installed in an added data folder: after registering and undoing, the
  // user's copy is removed so the installed one shows through.
  WriteFile(system / "applications" / kDesktopEntryName, DesktopEntryText("harkwell", true));
  ::setenv("XDG_DATA_DIRS", (system.string() + ":/usr/share").c_str(), 1);
  ASSERT_TRUE(RegisterAllFileTypes(Places()));
  ASSERT_TRUE(UnregisterAllFileTypes(Places()));
  EXPECT_FALSE(fs::exists(Entry()));
}

TEST_F(FileTypeRegistration, CopiesTheIconsOfACopyThatCarriesThem) {
  const fs::path theme = program_.parent_path() / "icons/hicolor";
  WriteFile(theme / "scalable/apps/harkwell.svg", "<svg/>");
  WriteFile(theme / "48x48/apps/harkwell.png", "png bytes");
  WriteFile(theme / "48x48/apps/other.png", "not ours");
  // Only icons named after the program are copied from the theme beside it into the user's hicolor
  // theme; other.png stays behind.
  ASSERT_TRUE(RegisterAllFileTypes(Places()));
  const fs::path userTheme = home_ / ".local/share/icons/hicolor";
  EXPECT_EQ(ReadFile(userTheme / "scalable/apps/harkwell.svg"), "<svg/>");
  EXPECT_EQ(ReadFile(userTheme / "48x48/apps/harkwell.png"), "png bytes");
  EXPECT_FALSE(fs::exists(userTheme / "48x48/apps/other.png"));

  // An installed copy's icons are in a theme the desktop reads already.
  fs::remove_all(userTheme);
  ::setenv("XDG_DATA_DIRS", (program_.parent_path().string() + ":/usr/share").c_str(), 1);
  ASSERT_TRUE(RegisterAllFileTypes(Places()));
  EXPECT_FALSE(fs::exists(userTheme));
}

// The table against the machine's shared-mime-info: every type it names for
// an extension by name is claimed, unless it is no audio, video or playlist type.
TEST(MediaMimeTypes, ClaimEveryMediaTypeSharedMimeInfoNamesAndNoOther) {
  std::ifstream globs("/usr/share/mime/globs2");
  if (!globs) GTEST_SKIP() << "shared-mime-info missing";
  std::map<std::string, std::set<std::string>> byExtension;
  for (std::string line; std::getline(globs, line);) {
    // weight:type:glob
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (line.empty() || line[0] == '#' || second == std::string::npos) continue;
    // The glob ends at the next colon, if any, so a trailing flags field is not taken as part of
    // it; only "*.ext" globs count, keyed as ".ext".
    const std::string glob = line.substr(second + 1, line.find(':', second + 1) - second - 1);
    if (glob.rfind("*.", 0) == 0) byExtension[glob.substr(1)].insert(line.substr(first + 1, second - first - 1));
  }
  const auto isMedia = [](const std::string& type) {
    // Media means an audio/ or video/ type, or Apple's HLS playlist type, which has neither
    // prefix.
    return type.rfind("audio/", 0) == 0 || type.rfind("video/", 0) == 0 || type == "application/vnd.apple.mpegurl";
  };
  for (const MediaFileType& fileType : MediaFileTypes()) {
    std::set<std::string> expected;
    // operator[] gives an empty set for an extension shared-mime-info does not know, so the table
    // must claim no type for it.
    for (const std::string& type : byExtension[std::string(fileType.extension)]) {
      if (isMedia(type)) expected.insert(type);
    }
    const std::set<std::string> claimed(fileType.mimeTypes.begin(), fileType.mimeTypes.end());
    EXPECT_EQ(claimed, expected) << fileType.extension;
  }
}

// The entry a package installs is the one registration writes, with the
// program found on $PATH, and the desktop's validator takes it.
TEST(DesktopEntry, TheInstalledEntryIsTheRegisteredOneForTheProgramOnThePath) {
  const char* testData = std::getenv("HARKWELL_TEST_DATA");
  ASSERT_NE(testData, nullptr);
  // The installed entry sits in the data folder two levels above the test data folder.
  const fs::path installed = (fs::path(testData) / ".." / ".." / "data" / kDesktopEntryName).lexically_normal();
  EXPECT_EQ(ReadFile(installed), DesktopEntryText("harkwell", true));
  if (!HaveTools()) GTEST_SKIP() << "desktop-file-utils missing";
  const ChildProcessResult validation = RunTool("/usr/bin/desktop-file-validate", {installed.string()});
  EXPECT_TRUE(validation.Succeeded()) << validation.output << validation.errors;
}

TEST(DesktopEntry, WritesAnExecProgramEveryReaderTakesAsOnePath) {
  struct Case {
    std::string path;
    std::string field;
  };
  // Plain paths, non-ASCII included, stay bare; a blank or quote needs double quotes, inside which
  // $, " and backslash get an escaping backslash that the entry's own string escaping doubles
  // again, and % is doubled.
  const Case cases[] = {
      {"/opt/harkwell/harkwell", "/opt/harkwell/harkwell"},
      {"/home/zoé/Lecteur-été/harkwell", "/home/zoé/Lecteur-été/harkwell"},
      {"/a b/harkwell", "\"/a b/harkwell\""},
      {"/it's/harkwell", "\"/it's/harkwell\""},
      {"/$x/\"q\"/harkwell", "\"/\\\\$x/\\\\\"q\\\\\"/harkwell\""},
      {"/back\\slash/harkwell", "\"/back\\\\\\\\slash/harkwell\""},
      {"/100%/harkwell", "\"/100%%/harkwell\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExecProgramField(c.path), c.field) << c.path;
    // IsPlainExecPath holds exactly when the field is the path unchanged.
    EXPECT_EQ(IsPlainExecPath(c.path), c.path == c.field) << c.path;
  }
}

}  // namespace
}  // namespace harkwell
