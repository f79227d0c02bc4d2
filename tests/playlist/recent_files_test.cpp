// The recent-files list and its menu texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlist/recent_files.h"

namespace harkwell {
namespace {

// Matching ignores letter case. The third add replaces the first entry, takes its own spelling to
// the front, and the list stays at two.
TEST(RecentFiles, SameFileInOtherCaseMovesToTheFrontOnce) {
  std::vector<std::string> recent;
  AddRecentFile(recent, "/music/A.mp3");
  AddRecentFile(recent, "/music/b.mp3");
  AddRecentFile(recent, "/MUSIC/a.MP3");
  EXPECT_EQ(recent, (std::vector<std::string>{"/MUSIC/a.MP3", "/music/b.mp3"}));
}

// http and https locations and empty text are all dropped, so the list stays empty.
TEST(RecentFiles, UrlsAndEmptyLocationsNeverAppear) {
  std::vector<std::string> recent;
  AddRecentFile(recent, "http://radio.example/stream");
  AddRecentFile(recent, "https://x/y.mp3");
  AddRecentFile(recent, "");
  EXPECT_TRUE(recent.empty());
}

// At most ten entries are kept. Adding 0 to 10 puts 10 at the front and 1 at the back, and 0 falls
// off.
TEST(RecentFiles, TheEleventhFilePushesTheOldestOut) {
  std::vector<std::string> recent;
  for (int i = 0; i < 11; ++i) AddRecentFile(recent, "/m/" + std::to_string(i) + ".mp3");
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), "/m/10.mp3");
  EXPECT_EQ(recent.back(), "/m/1.mp3");
}

// Adding song10 down to song1 leaves song1 first. Each text shows only the part after the last '/'
// or '\\', and the tenth is numbered "&0". A name without any separator is shown whole.
TEST(RecentFiles, MenuTextsNumberFromOneAndTheTenthIsZero) {
  std::vector<std::string> recent;
  for (int i = 10; i >= 1; --i) AddRecentFile(recent, "/m/song" + std::to_string(i) + ".ogg");
  const std::vector<std::string> texts = RecentMenuTexts(recent);
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[0], "&1 song1.ogg");
  EXPECT_EQ(texts[9], "&0 song10.ogg");
  EXPECT_TRUE(RecentMenuTexts({}).empty());
  EXPECT_EQ(RecentMenuTexts({"C:\\Music\\x.mp3"}), std::vector<std::string>{"&1 x.mp3"});
  EXPECT_EQ(RecentMenuTexts({"plain"}), std::vector<std::string>{"&1 plain"});
}

}  // namespace
}  // namespace harkwell
