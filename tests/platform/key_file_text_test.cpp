// Key files edited in place: what is not changed stays byte for byte, keys
// land in their group, lists split and join the way mimeapps.list writes them.
#include "platform/key_file_text.h"

#include <gtest/gtest.h>

namespace harkwell {
namespace {

// The sample mixes a leading comment, blank lines, spaces around one "=", the same key in two
// groups and a comment inside a group, so lookups can be checked to stay in their group and
// untouched bytes to come back unchanged.
constexpr std::string_view kMimeApps =
    "# chosen in the file manager\n"
    "[Added Associations]\n"
    "audio/mpeg=vlc.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "image/png = eog.desktop;\n"
    "audio/mpeg=vlc.desktop;rhythmbox.desktop;\n"
    "# keep this\n"
    "\n"
    "[Removed Associations]\n"
    "video/mp4=totem.desktop;\n";

TEST(KeyFileText, ReadsKeysOfTheirOwnGroupOnly) {
  const KeyFileText file(kMimeApps);
  // Spaces around "=" are dropped, and the value keeps its trailing semicolon: Get returns the raw
  // text, not a list.
  EXPECT_EQ(file.Get("Default Applications", "image/png"), "eog.desktop;");
  EXPECT_EQ(file.Get("Added Associations", "audio/mpeg"), "vlc.desktop;");
  EXPECT_EQ(file.Get("Default Applications", "video/mp4"), std::nullopt);
  EXPECT_EQ(file.Get("Nowhere", "audio/mpeg"), std::nullopt);
  // Keys come in file order; comment and blank lines are not keys.
  EXPECT_EQ(file.Keys("Default Applications"), (std::vector<std::string>{"image/png", "audio/mpeg"}));
  EXPECT_EQ(file.Text(), kMimeApps);
}

TEST(KeyFileText, ChangesOnlyTheLinesItIsAskedTo) {
  KeyFileText file(kMimeApps);
  file.Set("Default Applications", "audio/mpeg", "harkwell.desktop;vlc.desktop;");
  // A new key in an existing group goes after that group's last key line, ahead of the group's
  // trailing comment and blank line.
  file.Set("Default Applications", "audio/flac", "harkwell.desktop;");
  file.Set("MIME Cache", "audio/ogg", "harkwell.desktop;");
  // Removing a group's only key leaves its header in place.
  file.Remove("Removed Associations", "video/mp4");
  EXPECT_EQ(file.Text(),
            "# chosen in the file manager\n"
            "[Added Associations]\n"
            "audio/mpeg=vlc.desktop;\n"
            "\n"
            "[Default Applications]\n"
            "image/png = eog.desktop;\n"
            "audio/mpeg=harkwell.desktop;vlc.desktop;\n"
            "audio/flac=harkwell.desktop;\n"
            "# keep this\n"
            "\n"
            "[Removed Associations]\n"
            "\n"
            "[MIME Cache]\n"
            "audio/ogg=harkwell.desktop;\n");
}

TEST(KeyFileText, StartsAFileFromNothingAndEndsAnUnfinishedLastLine) {
  KeyFileText empty("");
  empty.Set("Default Applications", "audio/mpeg", "harkwell.desktop;");
  EXPECT_EQ(empty.Text(), "[Default Applications]\naudio/mpeg=harkwell.desktop;\n");
  // A last line without its newline gets one from Text().
  EXPECT_EQ(KeyFileText("[A]\nk=v").Text(), "[A]\nk=v\n");
}

TEST(KeyFileText, ListsSplitAndJoinAsMimeappsWritesThem) {
  EXPECT_EQ(SplitKeyFileList("a.desktop;b.desktop;"), (std::vector<std::string>{"a.desktop", "b.desktop"}));
  // Items are trimmed and empty ones dropped; the join ends every item, the last included, with a
  // semicolon.
  EXPECT_EQ(SplitKeyFileList(" a.desktop ; ;b.desktop"), (std::vector<std::string>{"a.desktop", "b.desktop"}));
  EXPECT_TRUE(SplitKeyFileList("").empty());
  EXPECT_EQ(JoinKeyFileList({"a.desktop", "b.desktop"}), "a.desktop;b.desktop;");
}

}  // namespace
}  // namespace harkwell
