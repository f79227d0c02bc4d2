// The list's lines: position and file name, cut to the line buffer, and every
// name made readable as one line.
#include "playlist_manager/playlist_manager_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "support/utf8.h"

namespace harkwell {
namespace {

// The number is index + 1. A drive path is split at '\\', while a backslash in a POSIX path stays
// part of the name. A URL ending in '/' is shown whole. An invalid byte is replaced, and a newline
// or tab becomes a space.
TEST(PlaylistManagerLine, ShowsThePositionAndTheFileName) {
  struct Case {
    int index;
    std::string location;
    std::string expected;
  };
  const Case cases[] = {
      {0, "/home/ann/Music/Déjà vu.mp3", "1. Déjà vu.mp3"},
      {11, "C:\\Music\\Old\\b.flac", "12. b.flac"},
      {12, "/music/AC\\DC - Back.mp3", "13. AC\\DC - Back.mp3"},
      {2, "http://radio.example/live/stream.mp3?sid=1", "3. stream.mp3?sid=1"},
      {3, "http://radio.example/", "4. http://radio.example/"},
      {4, "loose.ogg", "5. loose.ogg"},
      {5, "/music/bad\xE9name.mp3", "6. bad\xEF\xBF\xBDname.mp3"},
      {6, "/music/two\nlines\t.mp3", "7. two lines .mp3"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.location);
    EXPECT_EQ(PlaylistManagerLine(testCase.index, testCase.location), testCase.expected);
  }
}

// 600 two-byte characters are cut to kPlaylistManagerLineMaxCharacters whole characters, with the
// "100. " prefix counted. The 510-byte line ("1. " plus 507) is not cut at all.
TEST(PlaylistManagerLine, CutsLongLinesAtWholeCharacters) {
  std::string name;
  for (int i = 0; i < 600; ++i) name += "é";
  const std::string line = PlaylistManagerLine(99, "/music/" + name);
  EXPECT_EQ(Utf8CharacterCount(line), kPlaylistManagerLineMaxCharacters);
  EXPECT_EQ(line.substr(0, 5), "100. ");

  const std::string shortLine = PlaylistManagerLine(0, "/music/" + std::string(507, 'a'));
  EXPECT_EQ(shortLine.size(), 3u + 507u);
}

// Lines are numbered in queue order, and an empty queue gives no lines.
TEST(PlaylistManagerLines, NumbersEveryEntryInOrder) {
  EXPECT_EQ(PlaylistManagerLines({"/a/x.mp3", "/b/y.mp3"}), (std::vector<std::string>{"1. x.mp3", "2. y.mp3"}));
  EXPECT_TRUE(PlaylistManagerLines({}).empty());
}

}  // namespace
}  // namespace harkwell
