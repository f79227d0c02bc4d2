// The INI document: profile-function reading rules, in-place writes, and
// files that are damaged, odd or unwritable.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "settings/temp_folder.h"
#include "support_fakes/fifo_file.h"

namespace harkwell {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

constexpr std::string_view kDocument =
    "; a comment\n"
    "[Playback]\n"
    "Volume = 80\n"
    "Rate=  1.5  \n"
    "Name=\"quoted value\"\n"
    "Neg=-5\n"
    "Mixed=12abc\n"
    "Word=abc\n"
    "Empty=\n"
    "Huge=99999999999\n"
    "Plus=+7\n"
    "Volume=99\n"
    "Unicode=\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5 music\n"
    "[playback]\n"
    "Shadowed=1\n"
    "[Other]\n"
    "Binary=a\x01\xFF\xFEz\n"
    "WithNul=ab" "\0" "cd\n";

IniFile Document() { return IniFile::Parse(std::string_view(kDocument.data(), kDocument.size())); }

TEST(IniFileRead, IntegersFollowTheProfileRules) {
  const IniFile ini = Document();
  struct Case { const char* section; const char* key; int expected; };
  const Case cases[] = {
      {"Playback", "Volume", 80},      // first duplicate key wins
      {"PLAYBACK", "volume", 80},      // names are case-insensitive
      {"Playback", "Neg", 0},          // negative reads as 0
      {"Playback", "Mixed", 12},       // leading decimal number
      {"Playback", "Word", 42},        // non-numeric gives the default
      {"Playback", "Empty", 42},
      {"Playback", "Missing", 42},
      {"Nowhere", "Volume", 42},
      {"Playback", "Huge", 2147483647},
      {"Playback", "Plus", 7},
      {"Playback", "Shadowed", 42},    // a repeated section is never read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.GetInt(c.section, c.key, 42), c.expected) << c.section << "/" << c.key;
  }
}

TEST(IniFileRead, TextIsTrimmedUnquotedAndCutToTheBuffer) {
  const IniFile ini = Document();
  struct Case { const char* key; std::size_t buffer; std::string expected; };
  const Case cases[] = {
      {"Rate", 32, "1.5"},
      {"Name", 256, "quoted value"},
      {"Name", 7, "quoted"},
      {"Unicode", 256, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5 music"},
      {"Unicode", 6, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5"},  // characters, not bytes
      {"Missing", 4, "def"},
      {"Empty", 10, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.GetString("Playback", c.key, "default", c.buffer), c.expected) << c.key;
  }
  EXPECT_EQ(ini.GetString("Other", "Binary", "", 100), "a\x01\xEF\xBF\xBD\xEF\xBF\xBD" "z");
  EXPECT_EQ(ini.GetString("Other", "WithNul", "", 100), "ab");
}

TEST(IniFileWrite, ReplacesInPlaceAppendsAndCreatesSections) {
  IniFile ini = IniFile::Parse(
      "; top\n[A]\nx=1\n; note\nx=2\n\n[B]\r\ny=2\n[a]\nz=9\n");
  EXPECT_TRUE(ini.SetString("a", "X", "10"));      // first section, first key
  EXPECT_TRUE(ini.SetString("A", "new", "n"));     // after the last line, before the blank one
  EXPECT_TRUE(ini.SetString("C", "k", "v"));       // new section at the end
  EXPECT_EQ(ini.Serialize(),
            "; top\n[A]\nx=10\n; note\nx=2\nnew=n\n\n[B]\r\ny=2\n[a]\nz=9\n[C]\nk=v\n");
  EXPECT_EQ(ini.GetString("A", "x", "", 10), "10");
}

TEST(IniFileWrite, SectionClearingKeepsEverythingElse) {
  IniFile ini = IniFile::Parse("[Playlist]\nTrack0=a\n; kept\nTrack1=b\n\n[State]\nTrackCount=2\n");
  ini.ClearSection("playlist");
  EXPECT_EQ(ini.Serialize(), "[Playlist]\n; kept\n\n[State]\nTrackCount=2\n");
  EXPECT_TRUE(ini.ReplaceSection("Playlist", {{"Track0", "c"}}));
  EXPECT_EQ(ini.Serialize(), "[Playlist]\n; kept\nTrack0=c\n\n[State]\nTrackCount=2\n");
  ini.RemoveSection("Playlist");
  EXPECT_EQ(ini.Serialize(), "[State]\nTrackCount=2\n");
}

TEST(IniFileWrite, RefusesTextThatWouldBreakTheLineStructure) {
  IniFile ini = IniFile::Parse("[A]\nk=old\n");
  EXPECT_FALSE(ini.SetString("A", "k", "two\nlines"));
  EXPECT_FALSE(ini.SetString("A", "k", std::string_view("nul\0byte", 8)));
  EXPECT_FALSE(ini.SetString("A", "k=x", "v"));
  EXPECT_FALSE(ini.SetString("A]\n[B", "k", "v"));
  EXPECT_FALSE(ini.ReplaceSection("A", {{"k", "bad\rvalue"}}));
  EXPECT_EQ(ini.Serialize(), "[A]\nk=old\n");
}

// Bytes the program does not understand must come back exactly as they were.
TEST(IniFileWrite, DamagedFileSurvivesAnEditUnchanged) {
  std::string damaged = "\xEF\xBB\xBF[Hotkeys]\r\nHotkey0=3,80,1\r\n";
  damaged += std::string("\x00\xFF\xC3(garbage\x80\r\n", 14);
  damaged += "[Long]\r\nValue=" + std::string(200000, 'x') + "\r\n";
  damaged += "[Playback]\r\nVolume=50\r\nno equals sign here\r\n[unterminated\r\nk=v";  // no final line end
  IniFile ini = IniFile::Parse(damaged);
  EXPECT_EQ(ini.GetString("Long", "Value", "", 300000).size(), 200000u);
  EXPECT_EQ(ini.GetInt("unterminated", "k", 0), 0);
  EXPECT_EQ(ini.GetString("unterminated", "k", "", 10), "v");
  EXPECT_TRUE(ini.SetString("Playback", "Volume", "60"));
  std::string expected = damaged;
  expected.replace(expected.find("Volume=50"), 9, "Volume=60");
  expected += "\r\n";  // the last line gets its line end
  EXPECT_EQ(ini.Serialize(), expected);
  EXPECT_TRUE(ini.SetString("New", "k", "v"));
  EXPECT_EQ(ini.Serialize(), expected + "[New]\r\nk=v\r\n");  // new lines follow the file's line ends
}

TEST(IniFileSave, WritesAtomicallyAndReloads) {
  TempFolder folder;
  const auto file = folder / "Harkwell.ini";
  WriteText(file, "[Keep]\nthis=1\n");
  ::chmod(file.c_str(), 0640);
  IniFile ini = IniFile::Load(file);
  ini.SetString("Playback", "Volume", "70");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadText(file), "[Keep]\nthis=1\n[Playback]\nVolume=70\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);  // no temporary left

  // A symbolic link (a dotfile manager's) stays a link; its target changes.
  const auto real = folder / "real.ini";
  std::filesystem::rename(file, real);
  std::filesystem::create_symlink(real, file);
  IniFile linked = IniFile::Load(file);
  linked.SetString("Playback", "Volume", "71");
  ASSERT_TRUE(linked.Save());
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(IniFile::Load(real).GetInt("Playback", "Volume", 0), 71);
}

TEST(IniFileSave, FailureLeavesTheOldFileAndThrowsNothing) {
  TempFolder folder;
  IniFile missingFolder = IniFile::Load(folder / "no such folder" / "Harkwell.ini");
  missingFolder.SetString("A", "k", "v");
  EXPECT_FALSE(missingFolder.Save());

  // A folder in place of the file: the rename fails after the temporary was written.
  std::filesystem::create_directory(folder / "Harkwell.ini");
  std::filesystem::create_directory(folder / "Harkwell.ini" / "child");
  IniFile blocked = IniFile::Load(folder / "Harkwell.ini");
  blocked.SetString("A", "k", "v");
  EXPECT_FALSE(blocked.Save());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Harkwell.ini" / "child"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// What a file's folder holds, names with kinds, to see that nothing was
// replaced and no temporary was left behind.
std::string FolderListing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string() + (entry.is_regular_file() ? "" : "/other"));
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += name + ";";
  return listing;
}

// A settings file that is there but cannot be read or understood belongs to
// the user: the program runs on defaults and never writes over it.
TEST(IniFileLoad, AFileThatCannotBeReadIsKeptAsItStands) {
  const std::string brokenUtf16 = std::string("\xFF\xFE[\0A\0]\0\n\0", 10) + std::string("\x00\xDC", 2);
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    SettingsReadResult expected;
  } cases[] = {
      {"a FIFO", [](const auto& file) { ASSERT_TRUE(testing::MakeFifo(file)); }, SettingsReadResult::Unreadable},
      {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, SettingsReadResult::Unreadable},
      {"UTF-16 with a lone surrogate", [&](const auto& file) { WriteText(file, brokenUtf16); },
       SettingsReadResult::Unparsable},
      {"UTF-16 cut in the middle of a unit", [](const auto& file) { WriteText(file, std::string("\xFE\xFF\0[\0", 5)); },
       SettingsReadResult::Unparsable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto file = folder / "Harkwell.ini";
    c.make(file);
    const std::string before = FolderListing(folder.Path());
    const std::string bytesBefore = std::filesystem::is_regular_file(file) ? ReadText(file) : std::string();
    IniFile ini;
    EXPECT_TRUE(testing::ReturnsWithoutAWriter(file, [&] { ini = IniFile::Load(file); }));
    EXPECT_EQ(ini.LoadResult(), c.expected);
    EXPECT_TRUE(ini.KeepsFile());
    EXPECT_TRUE(ini.SectionNames().empty());
    ASSERT_TRUE(ini.SetString("Playback", "Volume", "60"));
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(FolderListing(folder.Path()), before);
    if (!bytesBefore.empty()) {
      EXPECT_EQ(ReadText(file), bytesBefore);
    }
  }
}

// The everyday case: a file left owned by root (after a sudo run) in the
// user's own folder. Root reads everything, so under root the user's side
// runs in a child process as "nobody".
TEST(IniFileLoad, AnotherUsersFileInTheUsersFolderIsKept) {
  TempFolder folder;
  const auto file = folder / "Harkwell.ini";
  const std::string content = "[Playback]\nVolume=35\n";
  WriteText(file, content);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const auto asUser = [&]() -> int {
    IniFile ini = IniFile::Load(file);
    ini.SetString("Playback", "Volume", "90");
    int faults = 0;
    if (ini.LoadResult() != SettingsReadResult::Unreadable) faults |= 1;
    if (ini.Save()) faults |= 2;
    return faults;
  };
  int faults = 0;
  if (::getuid() == 0) {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
      ::_exit(asUser());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    faults = WEXITSTATUS(status);
  } else {
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    faults = asUser();
    ::chmod(file.c_str(), 0600);
  }
  EXPECT_EQ(faults, 0) << "1: not seen as unreadable, 2: written over, 100: could not become nobody";
  EXPECT_EQ(ReadText(file), content);
}

// The Windows profile functions write UTF-16 with a byte-order mark: such a
// file is read, and written back as UTF-8 with its own line ends.
TEST(IniFileLoad, Utf16FilesAreReadAndWrittenBackAsUtf8) {
  const std::string utf8 = "[Playback]\r\nVolume=50\r\nDeviceName=Haut-parleurs \xC3\xA9 \xF0\x9F\x8E\xB5\r\n";
  // The same text as UTF-16 units: ASCII, U+00E9 and U+1F3B5 (a surrogate pair).
  const std::u16string units = u"[Playback]\r\nVolume=50\r\nDeviceName=Haut-parleurs \u00E9 \U0001F3B5\r\n";
  const auto toUtf16 = [&units](bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : units) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? high : low;
      bytes += bigEndian ? low : high;
    }
    return bytes;
  };
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    TempFolder folder;
    const auto file = folder / "Harkwell.ini";
    WriteText(file, toUtf16(bigEndian));
    IniFile ini = IniFile::Load(file);
    EXPECT_FALSE(ini.KeepsFile());
    EXPECT_EQ(ini.GetInt("Playback", "Volume", 0), 50);
    EXPECT_EQ(ini.GetString("Playback", "DeviceName", "", 260), "Haut-parleurs \xC3\xA9 \xF0\x9F\x8E\xB5");
    // Even unchanged, the first save converts the file.
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadText(file), utf8);
    ini.SetString("Playback", "Volume", "60");
    ASSERT_TRUE(ini.Save());
    std::string expected = utf8;
    expected.replace(expected.find("Volume=50"), 9, "Volume=60");
    EXPECT_EQ(ReadText(file), expected);
  }
}

}  // namespace
}  // namespace harkwell
