// The clipboard rules: a file manager's file list first, then text lines with
// stream addresses and paths; and the Open URL field's pre-fill.
#include "playlist/clipboard_media.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "playlist/playlist_test_files.h"

namespace harkwell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using testing::Touch;

// Only spaces are percent-encoded, which is enough for the temporary paths these tests use.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (const char c : path) {
    if (c == ' ') {
      uri += "%20";
    } else {
      uri += c;
    }
  }
  return uri;
}

// Lines are trimmed of surrounding blanks, and empty lines are dropped. The folder becomes its
// audio files, depth first in name order, so "a/x.ogg" comes before "b.mp3" and "cover.jpg" is
// left out.
TEST(ClipboardMedia, TextWithStreamAddressBlankLinesAndAFolder) {
  TempFolder root;
  for (const char* name : {"Music/b.mp3", "Music/a/x.ogg", "Music/cover.jpg"}) Touch(root / name);
  const std::string address = "https://radio.example/live";
  ClipboardContents clipboard;
  clipboard.text = "   " + address + "\r\n\r\n\n\t" + root / "Music" + "  \n";
  EXPECT_THAT(ReadClipboardMedia(clipboard), ElementsAre(address, root / "Music/a/x.ogg", root / "Music/b.mp3"));
  // The scheme test is exact: in capitals the line is a path, and nothing is there.
  clipboard.text = "HTTPS://radio.example/live";
  // The capitalised address is treated as a path that does not exist, so the result is empty.
  EXPECT_THAT(ReadClipboardMedia(clipboard), IsEmpty());
}

// Both CR and LF end a line. mms and rtsp addresses are kept and ftp is not. An existing audio
// file is kept, while a text file, a missing file, a bare file name and plain words are all
// dropped.
TEST(ClipboardMedia, TextLinesOfEachKind) {
  TempFolder root;
  Touch(root / "song.flac");
  Touch(root / "notes.txt");
  ClipboardContents clipboard;
  clipboard.text = "mms://a/b\rrtsp://c/d\nftp://e/f.mp3\n" + root / "song.flac" + "\n" + root / "notes.txt" +
                   "\n" + root / "missing.mp3" + "\nsong.flac\nplain words\n";
  EXPECT_THAT(ReadClipboardMedia(clipboard), ElementsAre("mms://a/b", "rtsp://c/d", root / "song.flac"));
}

// In the file list, the "#" line is skipped and file URIs are decoded ("%20" becomes a space). The
// folder is expanded, and the picture, the missing file and the http entry are dropped. Because
// the list yields files, the text is not read.
TEST(ClipboardMedia, FileListWinsWhenItYieldsSomething) {
  TempFolder root;
  for (const char* name : {"My Music/one.mp3", "My Music/two.wma", "cover.png", "pick.opus"}) Touch(root / name);
  ClipboardContents clipboard;
  clipboard.uriList = "# copied by a file manager\r\n" + FileUri(root / "pick.opus") + "\r\n" + FileUri(root / "My Music") +
                      "\r\n" + FileUri(root / "cover.png") + "\r\n" + FileUri(root / "gone.mp3") +
                      "\r\nhttp://not/a/file.mp3\r\n";
  clipboard.text = "https://ignored.example/";
  EXPECT_THAT(ReadClipboardMedia(clipboard),
              ElementsAre(root / "pick.opus", root / "My Music/one.mp3", root / "My Music/two.wma"));
  // Nothing usable in the list: the text is read instead.
  clipboard.uriList = FileUri(root / "cover.png");
  // The list now yields nothing usable, so the text is read instead.
  EXPECT_THAT(ReadClipboardMedia(clipboard), ElementsAre("https://ignored.example/"));
}

TEST(ClipboardMedia, FileManagerCopiedFilesFormAndBadNames) {
  TempFolder root;
  Touch(root / "a.mp3");
  ClipboardContents clipboard;
  clipboard.uriList = "copy\n" + FileUri(root / "a.mp3") + "\nfile://" + root / "a.mp3%00.mp3" + "\nfile:///" +
                      std::string(40000, 'x') + ".mp3\nfile://\n";
  EXPECT_THAT(ReadClipboardMedia(clipboard), ElementsAre(root / "a.mp3"));
  EXPECT_THAT(ReadClipboardMedia(ClipboardContents{}), IsEmpty());
}

TEST(ClipboardMedia, OpenUrlPrefillAndLimit) {
  EXPECT_EQ(OpenUrlPrefill("HTTPS://a.example/s\nmore"), "HTTPS://a.example/s\nmore");
  EXPECT_EQ(OpenUrlPrefill("http://x"), "http://x");
  for (const char* other : {"", "http:/x", " http://x", "ftp://x", "/home/u/a.mp3"}) {
    EXPECT_EQ(OpenUrlPrefill(other), "") << other;
  }
  std::string longUrl = "http://h/";
  for (int i = 0; i < 3000; ++i) longUrl += "\xC3\xA9";
  const std::string limited = LimitOpenUrl(longUrl);
  EXPECT_EQ(limited.substr(0, 9), "http://h/");
  EXPECT_EQ(limited.size(), 9 + (kMaxOpenUrlCharacters - 9) * 2);
}

}  // namespace
}  // namespace harkwell
