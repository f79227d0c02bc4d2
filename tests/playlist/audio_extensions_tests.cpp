// Extension extraction, the audio extension table and playlist recognition.
#include "playlist/audio_extensions.h"

#include <gtest/gtest.h>

namespace harkwell {
namespace {

// The extension runs from the last dot anywhere in the path and is lowercased. So
// "/my.music/noext" yields ".music/noext", a trailing dot yields ".", and a path with no dot
// yields "".
TEST(AudioExtensions, PathExtensionSearchesTheWholePath) {
  const struct {
    const char* path;
    const char* extension;
  } cases[] = {
      {"/music/a.MP3", ".mp3"},
      {"/music/a.tar.FlAc", ".flac"},
      {"/music/noext", ""},
      {"/my.music/noext", ".music/noext"},  // a dot in a folder name counts
      {"/music/.hidden", ".hidden"},
      {"/music/a.mp3.", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
}

// IsSupportedAudioExtension matches only an exact lowercase name with its dot.
// HasSupportedAudioExtension lowercases the path's extension first, and "/a.mp3/readme" fails
// because its extension is ".mp3/readme".
TEST(AudioExtensions, FolderScanListIsExactAndLowerCase) {
  for (const auto extension : kFolderScanExtensions) EXPECT_TRUE(IsSupportedAudioExtension(extension));
  for (const char* other : {".MP3", "mp3", ".mp4", ".m3u", ".jpg", ".aif", "", ".mp3 "}) {
    EXPECT_FALSE(IsSupportedAudioExtension(other)) << other;
  }
  EXPECT_TRUE(HasSupportedAudioExtension("/a/B.OPUS"));
  EXPECT_FALSE(HasSupportedAudioExtension("/a.mp3/readme"));
}

// m3u, m3u8 and pls are accepted in any case, but only as the last extension. "list.m3u.bak", a
// ".m3u" folder and xspf are refused.
TEST(AudioExtensions, PlaylistFiles) {
  for (const char* yes : {"/a/list.m3u", "/a/LIST.M3U8", "x.Pls"}) EXPECT_TRUE(IsPlaylistFile(yes)) << yes;
  for (const char* no : {"/a/list", "/a/list.m3u.bak", "/a.m3u/list", "/a/list.xspf"}) {
    EXPECT_FALSE(IsPlaylistFile(no)) << no;
  }
}

}  // namespace
}  // namespace harkwell
