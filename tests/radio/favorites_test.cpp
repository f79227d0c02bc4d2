// Radio favourites on a real database file: import of real and written
// playlists, the exact bytes of an export, every key of the favourites list,
// the Add and Ctrl+D station dialogs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "db/db_test_support.h"
#include "radio/favorites_files.h"
#include "radio/radio_controller.h"
#include "radio/station_form.h"
#include "radio_test_support.h"

namespace harkwell::testing {
namespace {

// Runs the M3U parser on text held in memory, so the cases need no files.
std::vector<FavoriteEntry> M3u(const std::string& text) {
  std::istringstream in(text);
  return ParseFavoritesM3u(in);
}

// The same for the PLS parser.
std::vector<FavoriteEntry> Pls(const std::string& text) {
  std::istringstream in(text);
  return ParseFavoritesPls(in);
}

std::filesystem::path Corpus(const std::string& name) { return std::filesystem::path(HARKWELL_PLAYLIST_CORPUS) / name; }

// An EXTINF title names the line that follows it, even when that line is refused. In the second
// case the title is lost and the URL names itself. The tag is matched without regard to case,
// leading blanks are trimmed from the title, and CRLF is accepted. With two EXTINF lines the later
// one wins. A byte-order mark is skipped, and the byte E9 comes out as the UTF-8 pair C3 A9.
// Schemes other than http and https are refused. Segments of an HLS media playlist are not
// stations.
TEST(FavoritesImport, WrittenM3uFiles) {
  const struct {
    const char* text;
    std::vector<FavoriteEntry> entries;
  } cases[] = {
      {"#EXTM3U\n#EXTINF:-1,My Station\n# a comment\nhttp://s/1\n", {{"My Station", "http://s/1"}}},
      {"#EXTINF:-1,My Station\nnot/a/url.mp3\nhttp://s/1\n", {{"http://s/1", "http://s/1"}}},
      {"#extinf:0,\t  Lower Case\r\nHTTPS://S/2\r\n", {{"Lower Case", "HTTPS://S/2"}}},
      {"#EXTINF:-1 no comma\nhttp://s/3\n", {{"http://s/3", "http://s/3"}}},
      {"#EXTINF:-1,First\n#EXTINF:-1,Second\nhttp://s/4\nhttp://s/5\n",
       {{"Second", "http://s/4"}, {"http://s/5", "http://s/5"}}},
      {"\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,Caf\xE9\nhttp://s/6\n", {{"Caf\xC3\xA9", "http://s/6"}}},
      {"file:///etc/passwd\nconcat:http://a|http://b\nrtsp://s/7\nftp://s/8\n", {}},
      {"#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://h/seg1.aac\nhttp://h/seg2.aac\n", {}},
      {"", {}},
  };
  for (const auto& test : cases) EXPECT_EQ(M3u(test.text), test.entries) << test.text;
}

// A Title pairs with the File of the same number. Numbering stops at the first missing number, so
// File3 is ignored when File2 is absent, although a present but refused File2 does not stop it.
// Keys match without regard to case, titles are trimmed, and another section name yields nothing.
TEST(FavoritesImport, WrittenPlsFiles) {
  const struct {
    const char* text;
    std::vector<FavoriteEntry> entries;
  } cases[] = {
      {"[playlist]\nFile1=http://s/1\nTitle1=One\nFile2=/local/file.mp3\nFile3=https://s/3\n",
       {{"One", "http://s/1"}, {"https://s/3", "https://s/3"}}},
      {"[playlist]\nFile1=http://s/1\nFile3=http://s/3\n", {{"http://s/1", "http://s/1"}}},
      {"[playlist]\nfile1=http://s/1\ntitle1=  Spaced  \n", {{"Spaced", "http://s/1"}}},
      {"[other]\nFile1=http://s/1\n", {}},
  };
  for (const auto& test : cases) EXPECT_EQ(Pls(test.text), test.entries) << test.text;
}

// Each real file is read from the corpus by path. Untitled entries take their URL as their name. A
// UTF-16 file and an ASX file read successfully but yield no entries.
TEST(FavoritesImport, RealPlaylists) {
  const struct {
    const char* file;
    std::vector<FavoriteEntry> entries;
  } cases[] = {
      {"lizzy__m3u__test03.m3u",
       {{"Weird Al: Bad Hair Day - Gump", "http://www.site.com/~user/gump.mp3"},
        {"My Cool Stream", "http://www.site.com:8000/listen.pls"}}},
      {"lizzy__pls__test03.pls",
       {{"My Favorite Online Radio", "http://streamexample.com:80"}, {"Remote MP3", "http://example.com/song.mp3"}}},
      {"lizzy__pls__playlist.pls",
       {{"Weird Al: Bad Hair Day - Gump", "http://www.site.com/~user/gump.mp3"},
        {"My Cool Stream", "http://www.site.com:8000/listen.pls"}}},
      {"totem-pl-parser__O_G_Money_Snoop_Dogg.m3u",
       {{"O G Money - Girl Gotta girlfriend Feat. O G Money, Snoop Dogg",
         "http://media.ArtistServer.com/tracks/23985/21898/1/1/5e302b19727b666f5825/0/"
         "O_G_Money_-_Girl_Gotta_girlfriend_Feat_O_G_Money,_Snoop_Dogg.mp3"}}},
      {"lizzy__m3u__test02.m3u",
       {{"http://www.site.com:8000/listen.pls", "http://www.site.com:8000/listen.pls"},
        {"http://www.site.com/~user/mine.mp3", "http://www.site.com/~user/mine.mp3"}}},
      {"mopidy__scanner__playlist.m3u", {{"http://example.com/", "http://example.com/"}}},
      // A "URL" with blanks (a Kodi-style header suffix) is no URL.
      {"iptv-playlist-parser__input__pipe.m3u",
       {{"News channel", "http://my-news-stream:8999/d/letsplay/video.mp4|Referer=http://test.abc/blank.html"}}},
      {"mopidy__empty.m3u", {}},
      {"totem-pl-parser__emptyplaylist.pls", {}},
      {"lizzy__m3u__playlist-utf16le-bom.m3u", {}},
      {"totem-pl-parser__asf-with-asx-suffix.asx", {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.file);
    const auto entries = ReadFavoritesPlaylist(Corpus(test.file));
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, test.entries);
  }
  // The SomaFM PLS: four mirrors, each under its own title.
  const auto soma = ReadFavoritesPlaylist(Corpus("clementine__pls_somafm.pls"));
  ASSERT_TRUE(soma && soma->size() == 4u);
  EXPECT_EQ((*soma)[3].url, "http://ice.somafm.com/groovesalad");
  // A missing file and a directory both give no value, unlike a readable file with no stations.
  EXPECT_FALSE(ReadFavoritesPlaylist(Corpus("no-such-file.m3u")).has_value());
  EXPECT_FALSE(ReadFavoritesPlaylist(std::filesystem::temp_directory_path()).has_value());
}

// The export starts with a UTF-8 byte-order mark and the #EXTM3U header, and uses CRLF line
// endings. Each of CR and LF in a name becomes a space, so "Two\r\nLines" gives two spaces. Tabs
// and the URL's '&' are written as they are.
TEST(FavoritesExport, ExactBytes) {
  const std::vector<RadioFavoriteRow> rows = {
      {1, "Radio Caf\xC3\xA9", "http://s/1", 0, 0},
      {2, "Two\r\nLines", "https://s/2?a=1&b=2", 0, 0},
      {3, "Tab\tKept", "http://s/3", 0, 0},
  };
  EXPECT_EQ(FavoritesExportBytes(rows),
            "\xEF\xBB\xBF#EXTM3U\r\n"
            "#EXTINF:-1,Radio Caf\xC3\xA9\r\nhttp://s/1\r\n"
            "#EXTINF:-1,Two  Lines\r\nhttps://s/2?a=1&b=2\r\n"
            "#EXTINF:-1,Tab\tKept\r\nhttp://s/3\r\n");
  // An empty list still gets the mark and the header.
  EXPECT_EQ(FavoritesExportBytes({}), "\xEF\xBB\xBF#EXTM3U\r\n");
}

// A name or URL of only blanks counts as missing, and the name is checked first. Saved values are
// trimmed. The name is cut to its limit, which is below 600, and the URL is cut to its limit,
// which lies between 600 and the 5009 characters of longUrl.
TEST(StationForms, ChecksTrimsAndLimits) {
  EXPECT_EQ(CheckStationForm("", "http://s").missing, StationFormField::kName);
  EXPECT_EQ(CheckStationForm(" \t", "http://s").warning, "Please enter a station name.");
  EXPECT_EQ(CheckStationForm("Name", "  ").missing, StationFormField::kUrl);
  EXPECT_EQ(CheckStationForm("Name", "").warning, "Please enter a stream URL.");
  const StationFormCheck ok = CheckStationForm("  Name \t", "\thttp://s/x  ");
  EXPECT_EQ(ok.missing, StationFormField::kNone);
  EXPECT_EQ(ok.form.name, "Name");
  EXPECT_EQ(ok.form.url, "http://s/x");
  const std::string longUrl = "http://s/" + std::string(5000, 'a');
  EXPECT_EQ(CheckStationForm("N", longUrl).form.url.size(), kStationUrlMaxCharacters);
  EXPECT_EQ(CheckStationForm(std::string(600, 'n'), "http://s").form.name.size(), kStationNameMaxCharacters);
  // A URL of 600 characters (long tokens are common) is kept whole.
  const std::string tokenUrl = "https://s/live?token=" + std::string(580, 't');
  EXPECT_EQ(CheckStationForm("N", tokenUrl).form.url, tokenUrl);
}

// ---- The favourites list through the controller --------------------------------

class FavoritesList : public OpenDatabaseTest {
 protected:
  // The three stations are stored before the controller opens, so its list shows them in that
  // order.
  void SetUp() override {
    OpenDatabaseTest::SetUp();
    for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
      AddRadioFavorite(name, std::string("http://s/") + name);
    }
    controller_.Open(view_.View());
  }

  // Reads the names straight from the database, apart from what the controller shows.
  std::vector<std::string> Stored() {
    std::vector<std::string> names;
    for (const RadioFavoriteRow& row : ListRadioFavorites()) names.push_back(row.name);
    return names;
  }

  // Selects a line and then sends the key, as a user would by moving the cursor and pressing the
  // key.
  RadioController::KeyResult Key(int line, RadioController::FavoritesKey key) {
    controller_.SelectFavorite(line);
    return controller_.HandleFavoritesKey(key);
  }

  RecordingPlayer player_;
  Spoken spoken_;
  RecordingView view_;
  // The controller gets the recording player, a poster that drops every task without running it,
  // default services, and a speaker that records each text. It is declared after the members it
  // refers to.
  RadioController controller_{{player_, {}, [](std::function<void()>) {}, [] { return RadioServices{}; },
                               [this](std::string_view text, bool) { spoken_.emplace_back(text); }}};
};

TEST_F(FavoritesList, OpensWithTheFirstSelectedAndEnterPlaysTheUrl) {
  EXPECT_EQ(controller_.FavoriteLines(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(controller_.FavoriteSelection(), 0);
  EXPECT_EQ(Key(1, RadioController::FavoritesKey::kPlay), RadioController::KeyResult::kHandled);
  // Enter queues only the selected station's URL and starts at index 0.
  EXPECT_EQ(player_.queues, (std::vector<std::vector<std::string>>{{"http://s/Bravo"}}));
  EXPECT_EQ(player_.starts, std::vector<int>{0});
  EXPECT_EQ(Key(1, RadioController::FavoritesKey::kClose), RadioController::KeyResult::kCloseDialog);
}

TEST_F(FavoritesList, MovesSpeakWhereTheStationWent) {
  const struct {
    int line;
    RadioController::FavoritesKey key;
    std::vector<std::string> order;
    int selection;
    const char* spoken;
  } steps[] = {
      {0, RadioController::FavoritesKey::kMoveUp, {"Alpha", "Bravo", "Charlie"}, 0, nullptr},
      {2, RadioController::FavoritesKey::kMoveDown, {"Alpha", "Bravo", "Charlie"}, 2, nullptr},
      {1, RadioController::FavoritesKey::kMoveUp, {"Bravo", "Alpha", "Charlie"}, 0, "Bravo moved to top"},
      {0, RadioController::FavoritesKey::kMoveDown, {"Alpha", "Bravo", "Charlie"}, 1, "Bravo moved below Alpha"},
      {1, RadioController::FavoritesKey::kMoveDown, {"Alpha", "Charlie", "Bravo"}, 2, "Bravo moved below Charlie"},
  };
  for (const auto& step : steps) {
    spoken_.clear();
    Key(step.line, step.key);
    EXPECT_EQ(Stored(), step.order);
    EXPECT_EQ(controller_.FavoriteSelection(), step.selection);
    EXPECT_EQ(spoken_, step.spoken ? Spoken{step.spoken} : Spoken{});
  }
  // The order is the user's from now on: a new station goes last.
  AddRadioFavorite("Aardvark", "http://s/a");
  // Aardvark is added after the moves and lands last although it sorts first, so the stored order
  // is not by name.
  EXPECT_EQ(Stored().back(), "Aardvark");
}

TEST_F(FavoritesList, DeleteSelectsTheSameLineOrTheLast) {
  Key(1, RadioController::FavoritesKey::kDelete);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Alpha", "Charlie"}));
  EXPECT_EQ(controller_.FavoriteSelection(), 1);
  Key(1, RadioController::FavoritesKey::kDelete);
  EXPECT_EQ(controller_.FavoriteSelection(), 0);
  Key(0, RadioController::FavoritesKey::kDelete);
  EXPECT_EQ(controller_.FavoriteSelection(), -1);
  EXPECT_EQ(spoken_, (Spoken{"Station removed", "Station removed", "Station removed"}));
  // Nothing left: the keys are still claimed and do nothing.
  EXPECT_EQ(controller_.HandleFavoritesKey(RadioController::FavoritesKey::kDelete),
            RadioController::KeyResult::kHandled);
  EXPECT_EQ(spoken_.size(), 3u);
}

// The dialog opens in editing mode with the stored values. The answer is trimmed before it is
// saved, and the station keeps its place and its selection.
TEST_F(FavoritesList, F2EditsInPlace) {
  view_.editAnswer = StationForm{"  Bravo Two ", " http://s/b2 "};
  Key(1, RadioController::FavoritesKey::kEdit);
  ASSERT_EQ(view_.editRequests.size(), 1u);
  EXPECT_TRUE(view_.editRequests[0].editing);
  EXPECT_EQ(view_.editRequests[0].initial.name, "Bravo");
  EXPECT_EQ(view_.editRequests[0].initial.url, "http://s/Bravo");
  EXPECT_EQ(ListRadioFavorites()[1].name, "Bravo Two");
  EXPECT_EQ(ListRadioFavorites()[1].url, "http://s/b2");
  EXPECT_EQ(controller_.FavoriteSelection(), 1);
  EXPECT_EQ(spoken_, Spoken{"Station updated"});

  // A blanked field or Cancel changes nothing and says nothing.
  spoken_.clear();
  // A blank name fails the form check, and a reset answer acts as Cancel.
  view_.editAnswer = StationForm{"", "http://s/x"};
  Key(1, RadioController::FavoritesKey::kEdit);
  view_.editAnswer.reset();
  Key(1, RadioController::FavoritesKey::kEdit);
  EXPECT_EQ(ListRadioFavorites()[1].name, "Bravo Two");
  EXPECT_TRUE(spoken_.empty());
}

TEST_F(FavoritesList, CtrlCCopiesTheUrl) {
  Key(2, RadioController::FavoritesKey::kCopy);
  EXPECT_EQ(view_.clipboard, "http://s/Charlie");
  EXPECT_EQ(spoken_, Spoken{"URL copied"});
  // When the clipboard fails, nothing is spoken.
  view_.clipboardWorks = false;
  Key(2, RadioController::FavoritesKey::kCopy);
  EXPECT_EQ(spoken_.size(), 1u);
}

// The playing location is offered whenever it has a scheme, whatever its case and whether or not
// it is http. A local path and no playback both offer an empty URL. A cancelled dialog says
// nothing.
TEST_F(FavoritesList, AddOffersThePlayingUrlAndSelectsTheNewStation) {
  const struct {
    const char* playing;
    const char* offered;
  } cases[] = {{"HTTP://live.example/stream", "HTTP://live.example/stream"},
               {"ftp://files.example/a.mp3", "ftp://files.example/a.mp3"},
               {"/home/user/music/a.mp3", ""},
               {"", ""}};
  for (const auto& test : cases) {
    player_.nowPlaying.location = test.playing;
    view_.editAnswer.reset();
    controller_.AddStation();
    EXPECT_EQ(view_.editRequests.back().initial.url, test.offered);
    EXPECT_FALSE(view_.editRequests.back().editing);
  }
  EXPECT_TRUE(spoken_.empty());
  view_.editAnswer = StationForm{"Zulu", "http://s/z"};
  controller_.AddStation();
  // The new station becomes the selected line.
  EXPECT_EQ(controller_.FavoriteLines()[static_cast<std::size_t>(controller_.FavoriteSelection())], "Zulu");
  EXPECT_EQ(spoken_, Spoken{"Station added"});
}

TEST_F(FavoritesList, ImportAndExportRoundTrip) {
  TempFolder folder;
  // The path has no extension, and the written file gains ".m3u", as the next check shows. Its
  // bytes match FavoritesExportBytes for the same rows.
  const std::filesystem::path exported = folder.Path() / "radio_favorites";
  view_.exportPath = exported;
  controller_.ExportFavorites();
  EXPECT_EQ(spoken_, Spoken{"Exported 3 stations"});
  const std::filesystem::path written = folder.Path() / "radio_favorites.m3u";
  EXPECT_EQ(ReadBytes(written), FavoritesExportBytes(ListRadioFavorites()));

  for (const RadioFavoriteRow& row : ListRadioFavorites()) DeleteRadioFavorite(row.id);
  // The controller is reopened so its list reflects the emptied database before the import.
  controller_.Open(view_.View());
  spoken_.clear();
  view_.importPath = written;
  controller_.ImportFavorites();
  EXPECT_EQ(spoken_, Spoken{"Imported 3 stations"});
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(controller_.FavoriteLines().size(), 3u);

  spoken_.clear();
  view_.importPath = Corpus("mopidy__empty.m3u");
  controller_.ImportFavorites();
  view_.importPath = folder.Path() / "missing.pls";
  controller_.ImportFavorites();
  // An empty playlist and a missing file give the same message.
  EXPECT_EQ(spoken_, (Spoken{"No stations found to import", "No stations found to import"}));
}

TEST_F(FavoritesList, AnImportOfThousandsOfStreams) {
  TempFolder folder;
  std::string listing = "#EXTM3U\n";
  for (int index = 0; index < 5000; ++index) {
    listing += "#EXTINF:-1,Channel " + std::to_string(index) + "\nhttp://iptv.example/" + std::to_string(index) + "\n";
  }
  WriteBytes(folder.Path() / "channels.m3u", listing);
  view_.importPath = folder.Path() / "channels.m3u";
  controller_.ImportFavorites();
  EXPECT_EQ(spoken_, Spoken{"Imported 5000 stations"});
  // All 5000 channels are added to the three stations from SetUp.
  EXPECT_EQ(ListRadioFavorites().size(), 5003u);
}

TEST_F(FavoritesList, ExportFailuresAndTheEmptyList) {
  view_.exportPath = std::filesystem::path("/nonexistent-folder/x.m3u");
  controller_.ExportFavorites();
  EXPECT_EQ(spoken_, Spoken{"Failed to write file"});
  for (const RadioFavoriteRow& row : ListRadioFavorites()) DeleteRadioFavorite(row.id);
  spoken_.clear();
  // With no favourites, the empty list is reported and no file is tried.
  controller_.ExportFavorites();
  EXPECT_EQ(spoken_, Spoken{"No favorites to export"});
}

TEST_F(FavoritesList, AddStreamToFavoritesFromTheMainWindow) {
  const struct {
    const char* location;
    const char* spoken;
  } refusals[] = {
      {"", "No stream playing"},
      {"/home/user/a.mp3", "Not a stream"},
      {"HTTP://S/ALPHA", "Stream already in favorites"},
  };
  int editorCalls = 0;
  const StationEditor editor = [&](const StationEditRequest& request) {
    ++editorCalls;
    return view_.Edit(request);
  };
  for (const auto& test : refusals) {
    spoken_.clear();
    player_.nowPlaying.location = test.location;
    controller_.AddStreamToFavorites(editor);
    EXPECT_EQ(spoken_, Spoken{test.spoken}) << test.location;
  }
  EXPECT_EQ(editorCalls, 0);

  spoken_.clear();
  player_.nowPlaying.location = "http://live.example/jazz";
  player_.nowPlaying.stationName = "Jazz Live";
  // A cancelled editor adds nothing and says nothing. The dialog is offered the playing URL and
  // the station's name.
  view_.editAnswer.reset();
  controller_.AddStreamToFavorites(editor);
  EXPECT_TRUE(spoken_.empty());
  ASSERT_EQ(view_.editRequests.size(), 1u);
  EXPECT_EQ(view_.editRequests[0].initial.url, "http://live.example/jazz");
  EXPECT_EQ(view_.editRequests[0].initial.name, "Jazz Live");

  view_.editAnswer = StationForm{"Jazz Live", "http://live.example/jazz"};
  controller_.AddStreamToFavorites(editor);
  EXPECT_EQ(spoken_, Spoken{"Station added"});
  EXPECT_EQ(Stored().size(), 4u);
}

// With the database closed, adding speaks nothing. The failure text comes from
// StationSaveFailureText, which is empty when the save succeeded.
TEST(FavoritesWithoutDatabase, AddingFailsAndTheDialogSaysSo) {
  CloseDatabase();
  RecordingPlayer player;
  Spoken spoken;
  RadioController controller{{player, {}, [](std::function<void()>) {}, [] { return RadioServices{}; },
                              [&](std::string_view text, bool) { spoken.emplace_back(text); }}};
  RecordingView view;
  view.editAnswer = StationForm{"Name", "http://s"};
  controller.Open(view.View());
  controller.AddStation();
  EXPECT_TRUE(spoken.empty());
  EXPECT_EQ(StationSaveFailureText(false), "Failed to add station.");
  EXPECT_EQ(StationSaveFailureText(true), "");
}

}  // namespace
}  // namespace harkwell::testing
