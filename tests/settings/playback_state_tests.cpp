// The saved playback state: what is written for a queue and what a restore
// gives back from saved and hand-edited files.
#include <gtest/gtest.h>

#include "settings/playback_state.h"
#include "settings/temp_folder.h"

namespace harkwell {
namespace {

using testing::TempFolder;

Settings Remembering(bool remember) {
  Settings settings;
  settings.rememberState = remember;
  return settings;
}

// The Playlist section is seeded with three stale tracks so that the save has to replace them
// rather than add to them.
TEST(PlaybackState, SaveAndRestoreRoundTrip) {
  TempFolder folder;
  IniFile ini = IniFile::Load(folder / "Harkwell.ini");
  ini.ReplaceSection("Playlist", {{"Track0", "/old/a"}, {"Track1", "/old/b"}, {"Track2", "/old/c"}});
  PlayQueue queue;
  // SetString refuses values with a line break, so the third entry cannot be stored: TrackCount
  // still says 4, but Track2 is left out.
  queue.entries = {"/music/one.mp3", "https://radio.example/stream", "/music/line\nbreak.mp3", "/music/é.flac"};
  queue.current = 3;
  // The position is written with two decimals, so 754.126 is stored as "754.13".
  ASSERT_TRUE(SavePlaybackState(ini, Remembering(true), queue, 754.126));

  const IniFile saved = IniFile::Load(folder / "Harkwell.ini");
  EXPECT_EQ(saved.Find("State", "TrackCount"), "4");
  EXPECT_EQ(saved.Find("State", "CurrentTrack"), "3");
  EXPECT_EQ(saved.Find("State", "LastFile"), "/music/é.flac");
  EXPECT_EQ(saved.Find("State", "LastPosition"), "754.13");
  EXPECT_FALSE(saved.Find("Playlist", "Track2").has_value());  // unstorable name left out

  // Restoring compacts the stored tracks into three entries. CurrentTrack is an index into that
  // compacted list, so 3 falls past its end and resets to 0. locationToOpen follows the reset
  // index rather than LastFile.
  const auto restored = LoadPlaybackState(saved, Remembering(true));
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->queue.entries,
            (std::vector<std::string>{"/music/one.mp3", "https://radio.example/stream", "/music/é.flac"}));
  EXPECT_EQ(restored->queue.current, 0);  // 3 is past the three restored items
  EXPECT_EQ(restored->locationToOpen, "/music/one.mp3");
  EXPECT_DOUBLE_EQ(restored->positionSeconds, 754.13);
}

TEST(PlaybackState, RestoreFromHandEditedFiles) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> entries;
    int current;
    const char* open;
  };
  // Each case restores from an in-memory document with remembering on. In the first case, dropping
  // the empty Track1 leaves {/a, /c}, so CurrentTrack=1 now opens /c. In the mixed-case one,
  // Track01 is not read as Track1, and the first Track0 (/a) wins over /dup. That leaves two
  // entries, so index 2 resets to 0. With no tracks, LastFile alone becomes a one-item queue. With
  // nothing at all, current is -1 and nothing opens.
  const Case cases[] = {
      {"an empty track is skipped", "[State]\nTrackCount=3\nCurrentTrack=1\n[Playlist]\nTrack0=/a\nTrack1=\nTrack2=/c\n",
       {"/a", "/c"}, 1, "/c"},
      {"current track past the end", "[State]\nTrackCount=3\nCurrentTrack=5\n[Playlist]\nTrack0=/a\nTrack2=/c\n",
       {"/a", "/c"}, 0, "/a"},
      {"negative current track", "[State]\nTrackCount=2\nCurrentTrack=-1\n[Playlist]\nTrack0=/a\nTrack1=/b\n",
       {"/a", "/b"}, 0, "/a"},
      {"tracks beyond the count are ignored", "[State]\nTrackCount=1\n[Playlist]\nTrack0=/a\nTrack1=/b\n", {"/a"}, 0,
       "/a"},
      {"keys in any case and order, first one wins",
       "[State]\nTrackCount=3\nCurrentTrack=2\n[Playlist]\ntrack2=/c\nTRACK0=/a\nTrack01=/x\nTrack0=/dup\n",
       {"/a", "/c"}, 0, "/a"},
      {"huge count", "[State]\nTrackCount=2147483647\n[Playlist]\nTrack7=/h\n", {"/h"}, 0, "/h"},
      {"only the last file", "[State]\nTrackCount=0\nLastFile=/last.mp3\nLastPosition=12.5\n", {"/last.mp3"}, 0,
       "/last.mp3"},
      {"nothing saved", "[State]\nTrackCount=0\nLastFile=\n", {}, -1, ""},
      {"no file at all", "", {}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto restored = LoadPlaybackState(IniFile::Parse(c.file), Remembering(true));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->queue.entries, c.entries);
    EXPECT_EQ(restored->queue.current, c.current);
    EXPECT_EQ(restored->locationToOpen, c.open);
  }
  // LastPosition is read as its leading number, so the trailing text is ignored.
  const auto onlyLast = LoadPlaybackState(IniFile::Parse("[State]\nLastFile=/l\nLastPosition=12.5xyz\n"),
                                          Remembering(true));
  EXPECT_DOUBLE_EQ(onlyLast->positionSeconds, 12.5);
}

TEST(PlaybackState, RememberStateOffWritesTheEmptyStateAndRestoresNothing) {
  IniFile ini = IniFile::Parse(
      "[State]\nTrackCount=2\nCurrentTrack=1\nLastFile=/b\nLastPosition=30.00\n"
      "[Playlist]\nTrack0=/a\nTrack1=/b\n[Other]\nkept=1\n");
  PlayQueue queue;
  queue.entries = {"/x"};
  queue.current = 0;
  // A parsed document has no path, so the save's result is ignored here; only the in-memory
  // document is checked.
  SavePlaybackState(ini, Remembering(false), queue, 10);  // no path: the write fails, the document changes
  EXPECT_EQ(ini.Find("State", "LastFile"), "");
  EXPECT_EQ(ini.Find("State", "LastPosition"), "0");
  EXPECT_EQ(ini.Find("State", "TrackCount"), "0");
  EXPECT_EQ(ini.Find("State", "CurrentTrack"), "0");
  // Only State and Playlist are reset; the Other section stays as it was.
  EXPECT_TRUE(ini.SectionEntries("Playlist").empty());
  EXPECT_EQ(ini.Find("Other", "kept"), "1");

  // With remembering off the restore gives no value at all. With it on, the same emptied state
  // restores but opens nothing.
  EXPECT_FALSE(LoadPlaybackState(ini, Remembering(false)).has_value());
  const auto restored = LoadPlaybackState(ini, Remembering(true));
  ASSERT_TRUE(restored.has_value());
  EXPECT_TRUE(restored->locationToOpen.empty());
}

TEST(PlaybackState, NoCurrentItemWritesNoLastFile) {
  IniFile ini = IniFile::Parse("[State]\nLastFile=/stale\n");
  // current is left at its default, which is written as CurrentTrack=-1. The stale LastFile is
  // blanked and LastPosition is set to 0. The tracks are still saved.
  PlayQueue queue;
  queue.entries = {"/a", "/b"};
  SavePlaybackState(ini, Remembering(true), queue, 99);
  EXPECT_EQ(ini.Find("State", "CurrentTrack"), "-1");
  EXPECT_EQ(ini.Find("State", "LastFile"), "");
  EXPECT_EQ(ini.Find("State", "LastPosition"), "0");
  EXPECT_EQ(ini.Find("Playlist", "Track1"), "/b");
}

}  // namespace
}  // namespace harkwell
