// Stored hotkeys: the values of the settings file, what a damaged file gives,
// and a list written and read back.
#include <gtest/gtest.h>

#include "hotkeys/hotkey_list.h"

namespace harkwell {
namespace {

TEST(HotkeyListTest, StoredValues) {
  struct Case {
    const char* text;
    std::optional<HotkeyRecord> record;
  };
  // A blank before the first number is accepted, but one before a comma is rejected. Trailing text
  // after the third number is ignored. Action 39, a negative action, an out-of-range number, a
  // missing field and empty text all give nullopt. Parsed records always carry 0 in their first
  // field.
  const Case cases[] = {
      {"3,118,34", HotkeyRecord{0, 3, 118, 34}},
      {"2,65,0", HotkeyRecord{0, 2, 65, 0}},
      {" 4, 33,38", HotkeyRecord{0, 4, 33, 38}},
      {"4,33 ,38", std::nullopt},  // scanf's "," does not skip blanks
      {"2,65,1 trailing", HotkeyRecord{0, 2, 65, 1}},  // as "%u,%u,%d" reads it
      {"2,65,39", std::nullopt},                       // no action 39
      {"2,65", std::nullopt},                          // two numbers
      {"2,,5", std::nullopt},
      {"a,65,1", std::nullopt},
      {"2,65,-1", std::nullopt},
      {"99999999999,65,1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHotkeyValue(c.text), c.record) << c.text;
}

TEST(HotkeyListTest, LinesNameTheKeyAndTheAction) {
  // Action 34 names YouTube Search and maps to command 105.
  EXPECT_EQ(HotkeyLine(*ParseHotkeyValue("3,118,34")), "Ctrl+Alt+F7 - YouTube Search");
  EXPECT_EQ(HotkeyActionCommand(34), 105);
  // A key code with no name is written in hex after the modifiers.
  EXPECT_EQ(HotkeyLine({0, 4, 0xE9, 0}), "Shift+0xE9 - Play/Pause");
  // Unknown actions give command 0 and an empty name.
  EXPECT_EQ(HotkeyActionCommand(39), 0);
  EXPECT_EQ(HotkeyActionName(-1), "");
}

TEST(HotkeyListTest, LoadSkipsWhatCannotBeReadAndKeepsTheOrder) {
  // Only Hotkey0, HOTKEY3 and Hotkey4 load. Hotkey1 has action 39 and hotkey2 has two numbers.
  // HOTKEY3 matches index 3 despite its case, while Hotkey03 does not. Hotkey5 lies past Count=5,
  // which covers indices 0 to 4.
  const IniFile ini = IniFile::Parse(
      "[Hotkeys]\nEnabled=0\nCount=5\nHotkey0=3,118,34\nHotkey1=2,65,39\nhotkey2=2,65\nHOTKEY3=6,75,38\n"
      "Hotkey4=2,66,1\nHotkey5=2,67,1\nHotkey03=2,68,1\n");
  const StoredHotkeys stored = LoadHotkeys(ini);
  EXPECT_FALSE(stored.enabled);
  ASSERT_EQ(stored.records.size(), 3u);
  EXPECT_EQ(stored.records[0], (HotkeyRecord{0, 3, 118, 34}));
  EXPECT_EQ(stored.records[1], (HotkeyRecord{0, 6, 75, 38}));
  EXPECT_EQ(stored.records[2], (HotkeyRecord{0, 2, 66, 1}));
  // No section: switched on, empty; a huge count reads only what is there.
  EXPECT_TRUE(LoadHotkeys(IniFile::Parse("")).enabled);
  // A huge count does not require every index: the only present line, Hotkey1, still loads.
  EXPECT_EQ(LoadHotkeys(IniFile::Parse("[Hotkeys]\nCount=2147483647\nHotkey1=2,65,1\n")).records.size(), 1u);
}

TEST(HotkeyListTest, SavedListReadsBackAndShorterListsLeaveNoOldKeys) {
  IniFile ini = IniFile::Parse("[Hotkeys]\nCount=3\nHotkey0=1,1,1\nHotkey1=1,1,1\nHotkey2=1,1,1\n[Other]\nKey=1\n");
  const std::vector<HotkeyRecord> records = {{7, 3, 118, 34}, {8, 9, 0xB3, 0}};
  // Saving rewrites the section. Enabled and Count come first, the old Hotkey2 goes, and the
  // [Other] section is untouched. The records' first fields, 7 and 8, are not written, and 0xB3 is
  // stored as 179.
  SaveHotkeys(ini, false, records);
  EXPECT_EQ(ini.SectionEntries("Hotkeys"),
            (IniFile::Entries{{"Enabled", "0"}, {"Count", "2"}, {"Hotkey0", "3,118,34"}, {"Hotkey1", "9,179,0"}}));
  EXPECT_EQ(ini.Find("Other", "Key"), "1");
  const StoredHotkeys stored = LoadHotkeys(ini);
  EXPECT_FALSE(stored.enabled);
  ASSERT_EQ(stored.records.size(), 2u);
  EXPECT_EQ(stored.records[1], (HotkeyRecord{0, 9, 0xB3, 0}));
}

}  // namespace
}  // namespace harkwell
