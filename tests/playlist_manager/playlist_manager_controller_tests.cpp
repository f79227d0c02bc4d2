// The playlist manager's controller over a real queue and a recording view:
// what the list shows, what is played, spoken, saved and shown as a message.
#include "playlist_manager/playlist_manager_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "playlist/m3u_reader.h"
#include "playlist_manager/playlist_manager_test_files.h"

namespace harkwell {
namespace {

using testing::ScratchFolder;
using testing::WriteBytes;

// One recorded ShowMessage call.
struct ShownMessage {
  std::string text;
  std::string caption;
  MessageIcon icon;
};

// Keeps the last lines and selection shown and counts full refills, selection-only changes, closes
// and save dialogs. It returns the preset savePath from the dialog. Tests compare refills before
// and after a call to prove nothing was redrawn.
class RecordingView : public PlaylistManagerView {
 public:
  void ShowLines(const std::vector<std::string>& shown, const ListSelection& shownSelection) override {
    lines = shown;
    selection = shownSelection;
    ++refills;
  }
  void ShowSelection(const ListSelection& shown) override {
    selection = shown;
    ++selectionChanges;
  }
  void CloseView() override { ++closes; }
  std::optional<std::string> AskSavePath() override {
    ++saveDialogs;
    return savePath;
  }
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    messages.push_back({std::string(text), std::string(caption), icon});
  }

  std::vector<std::string> lines;
  ListSelection selection;
  int refills = 0;
  int selectionChanges = 0;
  int closes = 0;
  int saveDialogs = 0;
  std::optional<std::string> savePath;
  std::vector<ShownMessage> messages;
};

// One recorded host speak call; interrupt is the flag passed with it.
struct Utterance {
  std::string text;
  bool interrupt;
  bool operator==(const Utterance&) const = default;
};

class PlaylistManagerControllerTest : public ::testing::Test {
 protected:
  // Built once for the suite with English chosen, so spoken and message texts compare as English
  // strings.
  static void SetUpTestSuite() {
    BuildCatalogue();
    SetUiLanguage("en");
  }

  // Six entries a to f. The host callbacks record plays and speech and read the clipboard and
  // follow flag from fixture fields that tests change between calls. The tests also change queue
  // directly and the controller sees it. controller is declared last, so it is destroyed before
  // queue and view.
  PlaylistManagerControllerTest() {
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) queue.entries.push_back(std::string("/music/") + name + ".mp3");
    PlaylistManagerHost host;
    host.playEntry = [this](int index, bool autoplay) { played.emplace_back(index, autoplay); };
    host.readClipboard = [this] { return clipboard; };
    host.followPlayback = [this] { return follow; };
    host.speak = [this](std::string_view text, bool interrupt) { spoken.push_back({std::string(text), interrupt}); };
    controller = std::make_unique<PlaylistManagerController>(queue, std::move(host));
  }

  // current is set before Opened because opening selects the current entry.
  void Open(int current) {
    queue.current = current;
    controller->Opened(view);
  }

  static ListSelection Lines(std::vector<int> selected, int focused) { return ListSelection{std::move(selected), focused}; }

  PlayQueue queue;
  RecordingView view;
  ClipboardContents clipboard;
  bool follow = true;
  std::vector<std::pair<int, bool>> played;
  std::vector<Utterance> spoken;
  std::unique_ptr<PlaylistManagerController> controller;
};

// Lines are numbered from 1 and show the file name. Current entry 2 is both selected and focused.
// Reopening after Closed with no current entry selects nothing and focuses -1.
TEST_F(PlaylistManagerControllerTest, OpeningShowsEveryEntryWithTheCurrentOneSelected) {
  Open(2);
  EXPECT_TRUE(controller->IsOpen());
  EXPECT_EQ(view.lines, (std::vector<std::string>{"1. a.mp3", "2. b.mp3", "3. c.mp3", "4. d.mp3", "5. e.mp3",
                                                  "6. f.mp3"}));
  EXPECT_EQ(view.selection.selected, (std::vector<int>{2}));
  EXPECT_EQ(view.selection.focused, 2);

  controller->Closed();
  Open(-1);
  EXPECT_TRUE(view.selection.selected.empty());
  EXPECT_EQ(view.selection.focused, -1);
}

// Play passes autoplay true and closes the view. Indices -1 and 6 are outside the six entries and
// are ignored.
TEST_F(PlaylistManagerControllerTest, PlayStartsTheLineWithAutoplayAndCloses) {
  Open(0);
  controller->Play(4);
  EXPECT_EQ(played, (std::vector<std::pair<int, bool>>{{4, true}}));
  EXPECT_EQ(view.closes, 1);

  controller->Play(-1);
  controller->Play(6);
  EXPECT_EQ(played.size(), 1u);
  EXPECT_EQ(view.closes, 1);
}

TEST_F(PlaylistManagerControllerTest, DeleteRemovesTheSelectionKeepsTheCurrentEntryAndSpeaksTheCount) {
  Open(3);
  ASSERT_TRUE(controller->Delete(Lines({4, 1}, 4)));
  EXPECT_EQ(queue.entries, (std::vector<std::string>{"/music/a.mp3", "/music/c.mp3", "/music/d.mp3", "/music/f.mp3"}));
  EXPECT_EQ(queue.current, 2);
  EXPECT_EQ(view.lines.back(), "4. f.mp3");
  EXPECT_EQ(view.selection.selected, (std::vector<int>{1}));
  EXPECT_EQ(view.selection.focused, 1);
  EXPECT_EQ(spoken, (std::vector<Utterance>{{"2 removed", true}}));
}

// Removing the current entry sets current to -1. Position 4 is gone once only four lines remain,
// so the last line, 3, is selected. Removing everything leaves no lines and focus -1.
TEST_F(PlaylistManagerControllerTest, DeleteSelectsTheLastLineWhenTheRemovedPositionIsGone) {
  Open(5);
  ASSERT_TRUE(controller->Delete(Lines({4, 5}, 5)));
  EXPECT_EQ(queue.current, -1);
  EXPECT_EQ(view.selection.selected, (std::vector<int>{3}));
  EXPECT_EQ(view.selection.focused, 3);

  ASSERT_TRUE(controller->Delete(Lines({0, 1, 2, 3}, 0)));
  EXPECT_TRUE(queue.entries.empty());
  EXPECT_TRUE(view.lines.empty());
  EXPECT_EQ(view.selection.focused, -1);
  EXPECT_EQ(spoken.back().text, "4 removed");
}

// An empty selection, or one made only of out-of-range indices, returns false without a redraw or
// speech.
TEST_F(PlaylistManagerControllerTest, DeleteWithoutAnEntrySelectedDoesNothing) {
  Open(1);
  const int refills = view.refills;
  EXPECT_FALSE(controller->Delete(Lines({}, 2)));
  EXPECT_FALSE(controller->Delete(Lines({6, -1}, 2)));
  EXPECT_EQ(queue.entries.size(), 6u);
  EXPECT_EQ(view.refills, refills);
  EXPECT_TRUE(spoken.empty());
}

// Each selected line moves one step with its entry, and current follows c from 2 to 1. Focus lands
// on the topmost moved line (1, then 2) rather than staying on the focused one.
TEST_F(PlaylistManagerControllerTest, MovesSelectTheMovedLinesAndSpeakNothing) {
  Open(2);
  ASSERT_TRUE(controller->MoveUp(Lines({2, 4}, 4)));
  EXPECT_EQ(queue.entries[1], "/music/c.mp3");
  EXPECT_EQ(queue.entries[3], "/music/e.mp3");
  EXPECT_EQ(queue.current, 1);
  EXPECT_EQ(view.selection.selected, (std::vector<int>{1, 3}));
  EXPECT_EQ(view.selection.focused, 1);

  ASSERT_TRUE(controller->MoveDown(Lines({1, 3}, 1)));
  EXPECT_EQ(view.lines[2], "3. c.mp3");
  EXPECT_EQ(queue.current, 2);
  EXPECT_EQ(view.selection.selected, (std::vector<int>{2, 4}));
  EXPECT_EQ(view.selection.focused, 2);
  EXPECT_TRUE(spoken.empty());
}

TEST_F(PlaylistManagerControllerTest, MovesAtTheEdgesFallThroughUntouched) {
  Open(2);
  const int refills = view.refills;
  EXPECT_FALSE(controller->MoveUp(Lines({0, 3}, 0)));
  EXPECT_FALSE(controller->MoveDown(Lines({3, 5}, 5)));
  EXPECT_FALSE(controller->MoveUp(Lines({}, 3)));
  EXPECT_FALSE(controller->MoveDown(Lines({}, 3)));
  EXPECT_EQ(view.refills, refills);
  EXPECT_EQ(queue.entries[0], "/music/a.mp3");
  EXPECT_EQ(queue.current, 2);
}

TEST_F(PlaylistManagerControllerTest, SelectAllSelectsEveryLine) {
  Open(4);
  controller->SelectAll();
  EXPECT_EQ(view.selection.selected, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(PlaylistManagerControllerTest, PasteInsertsAfterTheFocusedLineAndSpeaksTheCount) {
  clipboard.text = "http://one.example/a\r\n\r\n  https://two.example/b\nnot a path\nrtsp://three.example/c";
  Open(4);
  ASSERT_TRUE(controller->Paste(Lines({1}, 1)));
  EXPECT_EQ(queue.entries[2], "http://one.example/a");
  EXPECT_EQ(queue.entries[3], "https://two.example/b");
  EXPECT_EQ(queue.entries[4], "rtsp://three.example/c");
  EXPECT_EQ(queue.entries[5], "/music/c.mp3");
  EXPECT_EQ(queue.current, 7);
  EXPECT_EQ(view.lines[2], "3. a");
  EXPECT_EQ(view.selection.selected, (std::vector<int>{2}));
  EXPECT_EQ(view.selection.focused, 2);
  EXPECT_EQ(spoken, (std::vector<Utterance>{{"3 files pasted", true}}));
}

// The copied-files list is used instead of the text. "%20" is decoded, and cover.jpg is left out.
// With focus -1 the file is appended at index 6, current stays 0, and the spoken count is not made
// singular.
TEST_F(PlaylistManagerControllerTest, PasteWithoutAFocusedEntryAppendsCopiedFiles) {
  ScratchFolder folder;
  WriteBytes(folder / "new song.flac", "");
  WriteBytes(folder / "cover.jpg", "");
  clipboard.uriList = "file://" + (folder.Path() / "new%20song.flac").string() + "\r\nfile://" +
                      (folder.Path() / "cover.jpg").string() + "\r\n";
  clipboard.text = "http://ignored.example/when-files-were-copied";
  Open(0);
  ASSERT_TRUE(controller->Paste(Lines({}, -1)));
  EXPECT_EQ(queue.entries.size(), 7u);
  EXPECT_EQ(queue.entries.back(), folder / "new song.flac");
  EXPECT_EQ(queue.current, 0);
  EXPECT_EQ(view.selection.focused, 6);
  EXPECT_EQ(spoken.back().text, "1 files pasted");
}

// Plain words and a path to a missing file give nothing to paste. The call returns false without a
// redraw or speech.
TEST_F(PlaylistManagerControllerTest, PasteOfNothingUsableChangesNothing) {
  clipboard.text = "just some words\n/nonexistent-harkwell/a.mp3";
  Open(0);
  const int refills = view.refills;
  EXPECT_FALSE(controller->Paste(Lines({0}, 0)));
  EXPECT_EQ(queue.entries.size(), 6u);
  EXPECT_EQ(view.refills, refills);
  EXPECT_TRUE(spoken.empty());
}

// Follow moves the selection only when following is on, there is a current entry and the view is
// open.
TEST_F(PlaylistManagerControllerTest, FollowMovesTheSelectionToTheCurrentEntryOnlyWhenOn) {
  Open(0);
  queue.current = 3;
  controller->Follow();
  EXPECT_EQ(view.selection.selected, (std::vector<int>{3}));
  EXPECT_EQ(view.selection.focused, 3);

  view.selection = Lines({1, 2}, 2);
  follow = false;
  queue.current = 5;
  controller->Follow();
  EXPECT_EQ(view.selection.selected, (std::vector<int>{1, 2}));

  follow = true;
  queue.current = -1;
  controller->Follow();
  EXPECT_EQ(view.selection.selected, (std::vector<int>{1, 2}));

  controller->Closed();
  queue.current = 4;
  controller->Follow();
  EXPECT_EQ(view.selection.selected, (std::vector<int>{1, 2}));
}

// A queue changed without QueueChanged is redrawn on Follow, even with following off, and focus
// goes to current.
TEST_F(PlaylistManagerControllerTest, AQueueChangedBehindTheListIsShownAfreshBeforeAnyEdit) {
  Open(0);
  queue.entries = {"/other/x.mp3", "/other/y.mp3"};
  queue.current = 1;
  controller->Follow();
  EXPECT_EQ(view.lines, (std::vector<std::string>{"1. x.mp3", "2. y.mp3"}));
  EXPECT_EQ(view.selection.focused, 1);

  follow = false;
  queue.entries = {"/third/p.mp3", "/third/q.mp3"};
  queue.current = 0;
  controller->Follow();
  EXPECT_EQ(view.lines, (std::vector<std::string>{"1. p.mp3", "2. q.mp3"}));

  // A Delete aimed at lines of the old list must not remove new entries.
  queue.entries.push_back("/other/z.mp3");
  // The list shown has two lines while the queue has three, so this Delete removes nothing, yet
  // returns true, redraws all three and speaks nothing.
  EXPECT_TRUE(controller->Delete(Lines({0}, 0)));
  EXPECT_EQ(queue.entries.size(), 3u);
  EXPECT_EQ(view.lines.size(), 3u);
  EXPECT_TRUE(spoken.empty());
}

// The queue is written to the path from the dialog, reads back unchanged, and the success is
// spoken rather than shown.
TEST_F(PlaylistManagerControllerTest, SaveWritesThePlaylistAndSpeaks) {
  ScratchFolder folder;
  Open(0);
  view.savePath = folder / "saved.m3u8";
  controller->Save();
  EXPECT_EQ(ReadM3u(folder / "saved.m3u8"), queue.entries);
  EXPECT_EQ(spoken, (std::vector<Utterance>{{"Playlist saved", true}}));
  EXPECT_TRUE(view.messages.empty());
}

// A cancelled dialog shows nothing. A write into a missing folder shows an error message. An empty
// queue gets its own information message without opening the dialog, so the count stays at 2, and
// nothing is spoken in any of the three cases.
TEST_F(PlaylistManagerControllerTest, SaveReportsAnEmptyQueueACancelAndAFailure) {
  ScratchFolder folder;
  Open(0);
  view.savePath.reset();
  controller->Save();
  EXPECT_EQ(view.saveDialogs, 1);
  EXPECT_TRUE(view.messages.empty());

  view.savePath = folder / "no such folder/saved.m3u";
  controller->Save();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, "Failed to save playlist.");
  EXPECT_EQ(view.messages[0].caption, "Error");
  EXPECT_EQ(view.messages[0].icon, MessageIcon::Error);

  queue.Clear();
  controller->QueueChanged();
  controller->Save();
  EXPECT_EQ(view.saveDialogs, 2);
  ASSERT_EQ(view.messages.size(), 2u);
  EXPECT_EQ(view.messages[1].text, "Playlist is empty.");
  EXPECT_EQ(view.messages[1].caption, "Save Playlist");
  EXPECT_EQ(view.messages[1].icon, MessageIcon::Information);
  EXPECT_TRUE(spoken.empty());
}

// Filter 0 adds .m3u, 1 adds .m3u8 and other numbers fall back to .m3u. A name that already has an
// extension, even .txt, is kept. A dot in a folder name or a leading dot in the file name does not
// count as an extension.
TEST(WithPlaylistExtension, AddsTheChosenFiltersExtensionToABareName) {
  struct Case {
    std::string path;
    int filter;
    std::string expected;
  };
  const Case cases[] = {
      {"/home/ann/favourites", 0, "/home/ann/favourites.m3u"},
      {"/home/ann/favourites", 1, "/home/ann/favourites.m3u8"},
      {"/home/ann/favourites", 7, "/home/ann/favourites.m3u"},
      {"/home/ann/list.m3u8", 0, "/home/ann/list.m3u8"},
      {"/home/ann/list.txt", 1, "/home/ann/list.txt"},
      {"/home/ann.d/.hidden", 0, "/home/ann.d/.hidden.m3u"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.path);
    EXPECT_EQ(WithPlaylistExtension(testCase.path, testCase.filter), testCase.expected);
  }
}

}  // namespace
}  // namespace harkwell
