// Folder scans, the Add Folder order, the folder of an opened file, and the
// Open command's queue, on real folder trees.
#include "playlist/folder_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "playlist/local_path.h"
#include "playlist/playlist_file.h"
#include "playlist/playlist_test_files.h"
#include "support_fakes/fifo_file.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using testing::Touch;
using testing::WriteBytes;

// ScanFolder appends to the list it is given; here it starts from an empty list at depth 0.
std::vector<std::string> Scan(const std::string& folder) {
  std::vector<std::string> list;
  ScanFolder(folder, list, 0);
  return list;
}

// Entries follow byte order: "." (0x2E) before "A" (0x41) before "a" (0x61) before "b". Folder a
// is entered at its place in that order, and inside it folder b comes before z.ogg. The picture,
// the playlist, the file without an extension, ".mp3x" and the empty folder add nothing.
TEST(FolderScan, DepthFirstInNameOrderKeepingOnlyAudio) {
  TempFolder root;
  for (const char* name : {"b.mp3", "a/z.ogg", "a/b/1.wav", "A.FLAC", ".hidden.opus", "c.jpg", "d.m3u", "e", "f.mp3x"}) {
    Touch(root / name);
  }
  fs::create_directory(root / "empty");
  EXPECT_THAT(Scan(root.Prefix()), ElementsAre(root / ".hidden.opus", root / "A.FLAC", root / "a/b/1.wav",
                                               root / "a/z.ogg", root / "b.mp3"));
  // Without the trailing slash the children are joined the same way.
  EXPECT_EQ(Scan(root.Prefix()), Scan(root.Prefix().substr(0, root.Prefix().size() - 1)));
}

// Each of 33 nested folders holds one file. Counting the starting folder as depth 0, folders down
// to depth 32 are read, so from root the files in d1 to d32 are found: 32 in all.
TEST(FolderScan, EntersFoldersDownToDepth32) {
  TempFolder root;
  std::string folder = root.Prefix();
  for (int depth = 1; depth <= 33; ++depth) {
    folder += "d" + std::to_string(depth) + "/";
    Touch(folder + "at" + std::to_string(depth) + ".mp3");
  }
  const auto list = Scan(root.Prefix());
  ASSERT_EQ(list.size(), 32u);
  EXPECT_THAT(list.back(), ::testing::EndsWith("/d32/at32.mp3"));
  // A scan that starts below counts its own depth: the same tree read from d1 reaches one level further.
  EXPECT_EQ(Scan(root / "d1").size(), 33u);
}

// The link to its own folder, the link up to root, the link to a file and the dangling link are
// all skipped, leaving only the real file.
TEST(FolderScan, SymbolicLinksAreSkippedSoLoopsEnd) {
  TempFolder root;
  Touch(root / "music/a.mp3");
  Touch(root / "elsewhere/b.mp3");
  fs::create_directory_symlink(root / "music", root / "music/loop");
  fs::create_directory_symlink(root.Prefix(), root / "music/up");
  fs::create_symlink(root / "elsewhere/b.mp3", root / "music/link.mp3");
  fs::create_symlink(root / "nothing.mp3", root / "music/dangling.mp3");
  EXPECT_THAT(Scan(root / "music"), ElementsAre(root / "music/a.mp3"));
  // The chosen folder itself may be a link.
  fs::create_directory_symlink(root / "music", root / "shortcut");
  // The chosen folder itself is followed even though it is a link, and its children are named
  // under the link's path.
  EXPECT_THAT(Scan(root / "shortcut"), ElementsAre(root / "shortcut/a.mp3"));
}

// A missing folder, a file, an empty string, a file descriptor that does not exist and the name
// cut at a NUL all give nothing.
TEST(FolderScan, FoldersThatCannotBeListedAddNothing) {
  TempFolder root;
  Touch(root / "file.mp3");
  // A NUL byte would cut the name short and list the folder above instead.
  const std::string cutShort = root.Prefix() + std::string(1, '\0') + "x";
  for (const std::string& folder :
       {root / "missing", root / "file.mp3", std::string(), std::string("/proc/self/fd/999999"), cutShort}) {
    EXPECT_THAT(Scan(folder), IsEmpty()) << folder;
  }
  std::vector<std::string> list;
  // A start depth already past kMaxFolderScanDepth adds nothing, even for a real folder.
  ScanFolder(root.Prefix(), list, kMaxFolderScanDepth + 1);
  EXPECT_THAT(list, IsEmpty());
}

// The full paths are sorted by bytes after the scan. Capitals therefore come before lower case,
// "Sub/9.mp3" lands before "a.mp3", and "a.mp3" precedes "a.mp3.wav" because it is a prefix of it.
TEST(FolderScan, AddFolderSortsFullPathsByteWise) {
  TempFolder root;
  for (const char* name : {"a.mp3", "B.mp3", "sub/0.mp3", "Sub/9.mp3", "a.mp3.wav"}) Touch(root / name);
  EXPECT_THAT(ScanFolderSorted(root.Prefix()), ElementsAre(root / "B.mp3", root / "Sub/9.mp3", root / "a.mp3",
                                                           root / "a.mp3.wav", root / "sub/0.mp3"));
}

// The queue is replaced by the folder's own audio files, without the subfolder's, and current is
// set back to -1. The returned index belongs to the opened name matched regardless of case:
// "03.mp3" finds "03.MP3" at index 2.
TEST(LoadContainingFolder, StartsAtTheOpenedNameIgnoringCase) {
  TempFolder root;
  for (const char* name : {"A/01.mp3", "A/02.flac", "A/03.MP3", "A/cover.jpg", "A/sub/04.mp3"}) Touch(root / name);
  PlayQueue queue;
  queue.entries = {"old"};
  queue.current = 0;
  EXPECT_EQ(LoadContainingFolder(root / "A/03.mp3", queue), 2);
  EXPECT_THAT(queue.entries, ElementsAre(root / "A/01.mp3", root / "A/02.flac", root / "A/03.MP3"));
  EXPECT_EQ(queue.current, -1);
}

// Byte order puts "03.MP3" at 0 and "03.mp3" at 1. An exact name picks its own entry, and
// "03.Mp3", which has no exact match, takes the first match that ignores case, at 0.
TEST(LoadContainingFolder, ExactNameWinsOverOneDifferingInCase) {
  TempFolder root;
  for (const char* name : {"c/03.MP3", "c/03.mp3"}) Touch(root / name);
  PlayQueue queue;
  EXPECT_EQ(LoadContainingFolder(root / "c/03.mp3", queue), 1);
  EXPECT_EQ(LoadContainingFolder(root / "c/03.MP3", queue), 0);
  EXPECT_EQ(LoadContainingFolder(root / "c/03.Mp3", queue), 0);
  EXPECT_EQ(queue.entries.size(), 2u);
}

// The mkv file would not be kept by a scan, yet it is placed at its sorted position, giving index
// 1. When it is alone in its folder, the queue is just that file, at index 0.
TEST(LoadContainingFolder, FileTheScanWouldNotKeepIsPlacedAmongTheOthers) {
  TempFolder root;
  for (const char* name : {"v/01.mp3", "v/clip.mkv", "v/z.mp3"}) Touch(root / name);
  PlayQueue queue;
  EXPECT_EQ(LoadContainingFolder(root / "v/clip.mkv", queue), 1);
  EXPECT_THAT(queue.entries, ElementsAre(root / "v/01.mp3", root / "v/clip.mkv", root / "v/z.mp3"));
  Touch(root / "only/clip.mkv");
  EXPECT_EQ(LoadContainingFolder(root / "only/clip.mkv", queue), 0);
  EXPECT_THAT(queue.entries, ElementsAre(root / "only/clip.mkv"));
}

// The link to a file and the dangling link are both listed, while the link to a folder named
// "folder.mp3" is not.
TEST(LoadContainingFolder, LinksCountAsWhatTheyPointTo) {
  TempFolder root;
  Touch(root / "elsewhere/b.mp3");
  Touch(root / "l/a.mp3");
  fs::create_symlink(root / "elsewhere/b.mp3", root / "l/b.mp3");
  fs::create_symlink(root / "nothing.mp3", root / "l/dangling.mp3");
  fs::create_directory_symlink(root / "elsewhere", root / "l/folder.mp3");
  PlayQueue queue;
  EXPECT_EQ(LoadContainingFolder(root / "l/b.mp3", queue), 1);
  EXPECT_THAT(queue.entries, ElementsAre(root / "l/a.mp3", root / "l/b.mp3", root / "l/dangling.mp3"));
}

// A bare file name and a path in a missing folder each leave the queue holding only that path, at
// index 0.
TEST(LoadContainingFolder, WithoutAListableFolderTheQueueIsThePathAlone) {
  TempFolder root;
  PlayQueue queue;
  for (const std::string& path : {std::string("song.mp3"), root / "missing/song.mp3"}) {
    EXPECT_EQ(LoadContainingFolder(path, queue), 0);
    EXPECT_THAT(queue.entries, ElementsAre(path));
  }
}

// With several paths, the playlist is replaced in place by its entries, joined to its folder
// whether or not they exist, and the load-folder flag is not applied. Only a single file with the
// flag set loads its folder, which leaves out list.m3u and starts at index 1.
TEST(OpenQueue, PlaylistsExpandInPlaceAndLoadFolderAppliesToOneFileOnly) {
  TempFolder root;
  for (const char* name : {"f/1.mp3", "f/2.mp3"}) Touch(root / name);
  WriteBytes(root / "f/list.m3u", "x.mp3\ny.mp3\n");
  const OpenQueue several = BuildOpenQueue({root / "f/2.mp3", root / "f/list.m3u", root / "f/1.mp3"}, true);
  EXPECT_THAT(several.entries, ElementsAre(root / "f/2.mp3", root / "f/x.mp3", root / "f/y.mp3", root / "f/1.mp3"));
  EXPECT_EQ(several.startIndex, 0);
  const OpenQueue playlist = BuildOpenQueue({root / "f/list.m3u"}, true);
  EXPECT_THAT(playlist.entries, ElementsAre(root / "f/x.mp3", root / "f/y.mp3"));
  const OpenQueue folder = BuildOpenQueue({root / "f/2.mp3"}, true);
  EXPECT_THAT(folder.entries, ElementsAre(root / "f/1.mp3", root / "f/2.mp3"));
  EXPECT_EQ(folder.startIndex, 1);
  const OpenQueue single = BuildOpenQueue({root / "f/2.mp3"}, false);
  EXPECT_THAT(single.entries, ElementsAre(root / "f/2.mp3"));
  EXPECT_EQ(single.startIndex, 0);
}

// Only regular files are songs: a FIFO, however it is named, is left out of
// Add Folder and of an opened file's folder, like a file that is not there.
TEST(FolderScan, FifosNamedLikeSongsAreNotListed) {
  // The FIFOs are made only after the regular files exist; the ASSERTs stop the test if the system
  // refuses to make them.
  TempFolder root;
  Touch(root / "a.mp3");
  Touch(root / "sub/c.ogg");
  ASSERT_TRUE(harkwell::testing::MakeFifo(root / "b.mp3"));
  ASSERT_TRUE(harkwell::testing::MakeFifo(root / "sub/pipe.flac"));
  EXPECT_THAT(ScanFolderSorted(root.Prefix()), ElementsAre(root / "a.mp3", root / "sub/c.ogg"));
  PlayQueue queue;
  EXPECT_EQ(LoadContainingFolder(root / "a.mp3", queue), 0);
  EXPECT_THAT(queue.entries, ElementsAre(root / "a.mp3"));
}

// A path from the command line or a hand-over: playlists and folders stand
// for what they hold, folders as Add Folder lists them; a FIFO stands for nothing.
TEST(LocalArgument, PlaylistsAndFoldersExpandAndFifosAddNothing) {
  // A folder adds its files in Add Folder order, and a regular file adds itself. The FIFO and the
  // missing file add nothing. The playlist's "#EXTM3U" line is skipped and its entries are joined
  // to its folder, so entries repeated elsewhere appear twice.
  TempFolder root;
  Touch(root / "album/2.mp3");
  Touch(root / "album/1.mp3");
  Touch(root / "album/cd2/3.flac");
  Touch(root / "album/cover.jpg");
  Touch(root / "single.wav");
  WriteBytes(root / "list.m3u", "#EXTM3U\nsingle.wav\nalbum/1.mp3\n");
  ASSERT_TRUE(harkwell::testing::MakeFifo(root / "pipe.mp3"));
  std::vector<std::string> entries;
  for (const std::string& argument :
       {root / "album", root / "pipe.mp3", root / "single.wav", root / "missing.mp3", root / "list.m3u"}) {
    AppendLocalArgument(argument, entries);
  }
  EXPECT_THAT(entries, ElementsAre(root / "album/1.mp3", root / "album/2.mp3", root / "album/cd2/3.flac",
                                   root / "single.wav", root / "single.wav", root / "album/1.mp3"));
  EXPECT_EQ(KindOfLocalPath(root / "pipe.mp3"), LocalPathKind::Other);
  EXPECT_FALSE(IsLocalFileOrFolder(root / "pipe.mp3"));
}

}  // namespace
}  // namespace harkwell
