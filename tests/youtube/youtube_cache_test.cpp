// The cache folder on disk: which file counts as the cached audio, refresh
// copies taking its place, downloads into it through the fake yt-dlp,
// clearing it, and what interrupted downloads leave.
#include "youtube/youtube_cache.h"

#include <gtest/gtest.h>

#include "youtube/youtube_folders.h"
#include "youtube/youtube_test_support.h"

namespace harkwell {
namespace {

using testing::FakeYtdlp;
using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;
namespace fs = std::filesystem;

// The cache lives in a "cache" subfolder of a temporary folder. Exists and Make work on file names
// inside it, and Make writes "x" unless it is given other bytes.
class YouTubeCacheTest : public ::testing::Test {
 protected:
  bool Exists(const std::string& name) const { return fs::exists(cache_.Folder() / name); }
  void Make(const std::string& name, const std::string& bytes = "x") const { WriteFile(cache_.Folder() / name, bytes); }

  TemporaryFolder folder_;
  // The cache_ member is built after folder_, whose path it uses.
  YouTubeCache cache_{folder_.Path() / "cache"};
};

TEST(YouTubeFolders, FollowTheXdgLayout) {
  using testing::TestEnvironment;
  // XDG_CACHE_HOME is used only when it is an absolute path. A relative value falls back to
  // $HOME/.cache, and with neither variable set the result is empty.
  EXPECT_EQ(YouTubeCacheFolder(TestEnvironment({{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/c"}})),
            "/c/Harkwell/YouTubeCache");
  EXPECT_EQ(YouTubeCacheFolder(TestEnvironment({{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "relative"}})),
            "/home/u/.cache/Harkwell/YouTubeCache");
  EXPECT_EQ(YouTubeCacheFolder(TestEnvironment({})), "");

  TemporaryFolder home;
  const auto environment = TestEnvironment({{"HOME", home.Path().string()}});
  // Without a user-dirs.dirs file, downloads go to $HOME/Downloads under Harkwell/YouTube.
  EXPECT_EQ(YouTubeDownloadsFolder(environment), home.Path() / "Downloads/Harkwell/YouTube");
  // Each pair is a user-dirs.dirs content and the base folder it yields. $HOME and ${HOME} are
  // expanded, comment lines and leading spaces are skipped, and escaped quotes stay in the name. A
  // relative value, an unquoted value, a line for another folder, or $HOME/ alone all fall back to
  // Downloads.
  const std::pair<std::string, fs::path> entries[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", home.Path() / "Téléchargements"},
      {"# comment\n  XDG_DOWNLOAD_DIR=\"/srv/dl\"\n", "/srv/dl"},
      {"XDG_DOWNLOAD_DIR=\"${HOME}/My \\\"Files\\\"\"\n", home.Path() / "My \"Files\""},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home.Path() / "Downloads"},  // switched off
      {"XDG_DOWNLOAD_DIR=\"relative/x\"\n", home.Path() / "Downloads"},
      {"XDG_DOWNLOAD_DIR=$HOME/unquoted\n", home.Path() / "Downloads"},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", home.Path() / "Downloads"},
  };
  for (const auto& [content, expected] : entries) {
    // Each case overwrites the same file, so no earlier entry carries into a later one.
    WriteFile(home.Path() / ".config/user-dirs.dirs", content);
    EXPECT_EQ(YouTubeDownloadsFolder(environment), expected / "Harkwell/YouTube") << content;
  }
}

TEST_F(YouTubeCacheTest, TheCachedAudioIsTheFirstExistingExtensionInOrder) {
  // With no file for the id, the lookup returns nothing.
  EXPECT_FALSE(cache_.CachedAudio("abc"));
  Make("yt-abc.opus");
  Make("yt-abc.m4a.part");
  // Only an exact yt-<id>.<ext> name counts. The .part file and yt-abcd, which belongs to another
  // id, are both ignored.
  Make("yt-abcd.m4a");
  EXPECT_EQ(cache_.CachedAudio("abc"), cache_.Folder() / "yt-abc.opus");
  Make("yt-abc.webm");
  Make("yt-abc.mp3");
  // Once more files exist, m4a beats mp3, and mp3 beats both opus and webm.
  EXPECT_EQ(cache_.CachedAudio("abc"), cache_.Folder() / "yt-abc.mp3");
  Make("yt-abc.m4a");
  EXPECT_EQ(cache_.CachedAudio("abc"), cache_.Folder() / "yt-abc.m4a");
  // An id holding path characters is refused outright instead of being joined into a path.
  EXPECT_FALSE(cache_.CachedAudio("../cache/yt-abc"));
}

TEST_F(YouTubeCacheTest, ARefreshCopyReplacesTheCachedFileAndLeavesTheMarker) {
  Make("yt-abc.webm", "old");
  Make("yt-abc.refresh.m4a", "new");
  EXPECT_TRUE(cache_.HasRefreshCopy("abc"));
  // Promotion deletes the cached file even when its extension differs, then renames the refresh
  // copy to yt-<id>.<its ext> and leaves the marker. A second promotion fails because no refresh
  // copy is left.
  EXPECT_TRUE(cache_.PromoteRefreshCopy("abc"));
  EXPECT_FALSE(Exists("yt-abc.webm"));
  EXPECT_FALSE(Exists("yt-abc.refresh.m4a"));
  EXPECT_EQ(ReadFile(cache_.Folder() / "yt-abc.m4a"), "new");
  EXPECT_TRUE(cache_.HasMarker("abc"));
  EXPECT_FALSE(cache_.PromoteRefreshCopy("abc"));

  Make("yt-xyz.mp3", "old");
  Make("yt-xyz.refresh.mp3", "newer");
  // When both files share an extension, the refresh copy overwrites the old file.
  EXPECT_TRUE(cache_.PromoteRefreshCopy("xyz"));
  EXPECT_EQ(ReadFile(cache_.Folder() / "yt-xyz.mp3"), "newer");
}

TEST_F(YouTubeCacheTest, DownloadsIntoTheCacheOnceAndMarksIt) {
  FakeYtdlp ytdlp(folder_.Path());
  const auto audio = DownloadToCache(cache_, ytdlp.Program(), "https://www.youtube.com", "vid00000001", nullptr);
  ASSERT_TRUE(audio);
  EXPECT_EQ(*audio, cache_.Folder() / "yt-vid00000001.m4a");
  EXPECT_EQ(ReadFile(*audio), "fake audio of vid00000001");
  EXPECT_TRUE(cache_.HasMarker("vid00000001"));
  // The last arguments are "--" and then the watch address, so the address is never read as an
  // option. yt-dlp fills the %(ext)s in the output template.
  const std::vector<std::string> expected = {
      "--ignore-config", "-f", "bestaudio[ext=m4a]/bestaudio[acodec=aac]/140", "--no-playlist", "--no-progress",
      "--no-warnings", "--quiet", "--embed-chapters", "-o", (cache_.Folder() / "yt-vid00000001.%(ext)s").string(),
      "--", "https://www.youtube.com/watch?v=vid00000001"};
  EXPECT_EQ(ytdlp.Calls().at(0), expected);
  // Cached now: no second run.
  EXPECT_EQ(DownloadToCache(cache_, ytdlp.Program(), "https://www.youtube.com", "vid00000001", nullptr), audio);
  EXPECT_EQ(ytdlp.Calls().size(), 1u);

  ytdlp.SetScenario({{"failIds", {"gone0000000"}}});
  // A failed download returns nothing. The unusable id "../etc" is refused before any run, so only
  // one more call is logged, making 2 in all.
  EXPECT_FALSE(DownloadToCache(cache_, ytdlp.Program(), "https://www.youtube.com", "gone0000000", nullptr));
  EXPECT_FALSE(DownloadToCache(cache_, ytdlp.Program(), "https://www.youtube.com", "../etc", nullptr));
  EXPECT_EQ(ytdlp.Calls().size(), 2u);

  // A refresh goes beside the cached file, never over anything.
  fs::remove(cache_.Folder() / "yt-vid00000001.v2");
  RefreshCachedAudio(cache_, ytdlp.Program(), "https://www.youtube.com", "vid00000001", nullptr);
  EXPECT_TRUE(Exists("yt-vid00000001.refresh.m4a"));
  const auto refresh = ytdlp.Calls().back();
  // A refresh adds --no-overwrites as the ninth argument, which moves -o and its template one
  // place later. It writes to yt-<id>.refresh.<ext>.
  EXPECT_EQ(refresh[8], "--no-overwrites");
  EXPECT_EQ(refresh[10], (cache_.Folder() / "yt-vid00000001.refresh.%(ext)s").string());
  RefreshCachedAudio(cache_, ytdlp.Program(), "https://www.youtube.com", "vid00000001", nullptr);
  // While a refresh copy is still waiting, a further refresh does not run.
  EXPECT_EQ(ytdlp.Calls().size(), 3u);  // a waiting copy: no second refresh
}

TEST_F(YouTubeCacheTest, ClearingRemovesTheCacheFilesButNotThoseOfRunningDownloads) {
  // The files are 1 MiB and 512 KiB, so the byte total below can be checked exactly.
  Make("yt-a.m4a", std::string(1048576, 'a'));
  Make("yt-a.v2", "");
  Make("yt-b.webm", std::string(524288, 'b'));
  Make("yt-busy.m4a.part", "partial");
  Make("notes.txt", "mine");
  fs::create_directories(cache_.Folder() / "yt-folder.d");
  // Only files named yt-* are counted: yt-a.m4a, yt-a.v2, yt-b.webm and yt-busy.m4a.part, 4 in
  // all. Their sizes add up to 1048576 + 0 + 524288 + 7 bytes. The file notes.txt and the folder
  // yt-folder.d are not counted.
  const YouTubeCache::Contents contents = cache_.Measure();
  EXPECT_EQ(contents.files, 4);
  EXPECT_EQ(contents.bytes, 1048576u + 524288u + 7u);
  // Files whose id is in the busy set are kept, so yt-busy.m4a.part stays and 3 of the 4 files go.
  EXPECT_EQ(cache_.Clear({"busy"}), 3);
  EXPECT_TRUE(Exists("yt-busy.m4a.part"));
  EXPECT_TRUE(Exists("notes.txt"));
  EXPECT_TRUE(Exists("yt-folder.d"));
  // A cache folder that does not exist measures as empty instead of failing.
  EXPECT_EQ(YouTubeCache(folder_.Path() / "missing").Measure().files, 0);
}

TEST_F(YouTubeCacheTest, LeftoversOfInterruptedDownloadsAreRemoved) {
  // Only yt-* files with download temporary suffixes are removed: .part, .ytdl, .temp.<ext> and
  // .part-FragN. Finished audio, .v2 files, refresh copies and files not named yt-* all stay.
  for (const char* name : {"yt-a.m4a.part", "yt-a.m4a.ytdl", "yt-a.temp.m4a", "yt-a.m4a.part-Frag3", "yt-b.m4a",
                           "yt-b.v2", "yt-c.refresh.m4a", "other.part"}) {
    Make(name);
  }
  cache_.RemoveLeftovers();
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(cache_.Folder())) left.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"other.part", "yt-b.m4a", "yt-b.v2", "yt-c.refresh.m4a"}));
}

}  // namespace
}  // namespace harkwell
