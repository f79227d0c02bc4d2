// The Podcasts dialog's logic with a real database, the real HTTP client and
// a loopback server: loading, refreshing and playing feeds, late answers
// dropped, moves remembered, subscriptions ordered, searched, added by URL
// with a login, downloaded, imported and exported.
#include "podcasts/podcasts_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "podcast_test_support.h"
#include "podcasts/download_manager.h"
#include "podcasts/net_web_fetch.h"
#include "settings/settings.h"
#include "net/net_fixture.h"
#include "support_fakes/loopback_http_server.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::FakeUiPort;
using testing::HttpRoute;
using testing::LoopbackHttpServer;
using testing::PumpUntil;
using testing::RecordingPlayer;
using testing::SpeechRecorder;
using testing::TempFolder;

// FeedXml builds an RSS text with `episodes` items numbered from 1. Each item has escaped HTML
// notes that read "Notes n" once decoded, a date of day n in January 2024, and relative audio and
// chapters links that resolve against the feed's own URL. The day is written as "0" followed by n,
// so callers keep episodes at 9 or fewer.
std::string FeedXml(const std::string& title, int episodes, const std::string& extra = {}) {
  // `extra` is placed right after the channel title, so a caller can add channel-level elements
  // before the items.
  std::string xml = "<rss><channel><title>" + title + "</title>" + extra;
  for (int i = 1; i <= episodes; ++i) {
    const std::string n = std::to_string(i);
    // For title "Show" and n = 2 this gives the item "Show 2" with notes "Notes 2" and date "Mon,
    // 02 Jan 2024". The controller lists that item as "Show 2 (02 Jan 2024) - Notes 2".
    xml += "<item><title>" + title + " " + n + "</title><description>&lt;p&gt;Notes " + n +
           "&lt;/p&gt;</description><pubDate>Mon, 0" + n + " Jan 2024 10:00:00 GMT</pubDate>"
           "<enclosure url=\"audio/" + n + ".mp3\" type=\"audio/mpeg\"/>"
           "<podcast:chapters url=\"chapters/" + n + ".json\" type=\"application/json+chapters\"/></item>";
  }
  return xml + "</channel></rss>";
}

// Each test gets a real database from DatabaseFixture, a loopback server, temporary downloads and
// home folders, and fakes that record what the dialog says, plays, asks and shows.
class Podcasts : public testing::DatabaseFixture {
 protected:
  // This runs in the constructor, so searches already point at the loopback server's root and
  // downloads at a temporary folder when SetUp builds the controller.
  Podcasts() {
    settings_.iTunesSearchBase = server_.Url("");
    settings_.downloadsPath = (downloads_.Path()).string();
  }

  void SetUp() override {
    DatabaseFixture::SetUp();
    // The last service looks up environment variables. Only "HOME" is answered, with the temporary
    // home folder; every other name gives nullopt.
    controller_ = std::make_unique<PodcastsController>(PodcastsServices{
        port_, player_, settings_, manager_, CountingFetch(), speech_.Function(), [this](std::string_view name) {
          return name == "HOME" ? std::optional<std::string>(home_.Path().string()) : std::nullopt;
        }});
  }
  // The order matters: the controller goes before the download manager it was given is shut down,
  // and both go before the database fixture tears down.
  void TearDown() override {
    controller_.reset();
    manager_.Shutdown();
    DatabaseFixture::TearDown();
  }

  // Wraps a real NetWebFetch so that each request made through the controller bumps fetches_,
  // which lets the import tests count network fetches. fetches_ is atomic, so it can be bumped
  // from whatever thread runs the fetch.
  WebFetch CountingFetch() {
    return [this, fetch = NetWebFetch()](const WebRequest& request) {
      ++fetches_;
      return fetch(request);
    };
  }

  // Each desktop callback records the question, text, list change or focus move it gets. Prompts
  // are answered from yes_, addFields_, importPath_ and exportPath_, so a test sets those before
  // the call that asks.
  void Open() {
    PodcastsDesktop desktop;
    desktop.askYesNo = [this](std::string_view question, std::string_view) {
      questions_.push_back(std::string(question));
      return yes_;
    };
    desktop.showText = [this](std::string_view title, std::string_view text) {
      shownTexts_.emplace_back(std::string(title), std::string(text));
    };
    desktop.askAddPodcast = [this] { return addFields_; };
    desktop.askImportPath = [this] { return importPath_; };
    desktop.askExportPath = [this] { return exportPath_; };
    desktop.listChanged = [this](PodcastsList list, int select) { changes_.emplace_back(list, select); };
    desktop.moveFocus = [this](PodcastsList list) { focus_.push_back(list); };
    controller_->Open(desktop);
  }

  // Writes the subscription straight to the database with the server URL for `path`. Tests call it
  // before Open, or call Open again afterwards, so the dialog's list includes it.
  int Subscribe(const std::string& name, const std::string& path) {
    return AddPodcastSubscription(name, server_.Url(path), "");
  }

  // Pumps until `line` is spoken; earlier lines count too, so a test clears
  // the speech before an announcement it says twice.
  bool Heard(const std::string& line) { return PumpUntil(port_, [&] { return speech_.Heard(line); }); }

  // The stored feed URLs, in the order ListPodcastSubscriptions returns the rows.
  std::vector<std::string> FeedUrls() {
    std::vector<std::string> urls;
    for (const auto& row : ListPodcastSubscriptions()) urls.push_back(row.feed_url);
    return urls;
  }

  // Proxy variables stay cleared for the fixture's whole life, so requests to the loopback address
  // go straight to the server.
  net::test::ProxyVariablesCleared noProxy_;
  LoopbackHttpServer server_;
  TempFolder downloads_;
  TempFolder home_;
  FakeUiPort port_;
  RecordingPlayer player_;
  SpeechRecorder speech_;
  Settings settings_;
  // fetches_ counts the requests made through CountingFetch; the import tests compare it with the
  // number of outlines that needed a title.
  std::atomic<int> fetches_ = 0;
  std::mutex endedMutex_;
  // ended_ collects the download manager's completion reports, which may arrive on another thread,
  // so endedMutex_ guards it. The test passes each report back to OnDownloadFinished itself.
  std::vector<std::pair<int, bool>> ended_;
  // manager_ is declared after the fields its callbacks use. Those fields are therefore built
  // before it and destroyed after it.
  DownloadManager manager_{DownloadHost{NetWebFetch(),
                                        [this](int jobId, bool success) {
                                          std::lock_guard lock(endedMutex_);
                                          ended_.emplace_back(jobId, success);
                                        },
                                        speech_.Function()}};
  // controller_ is declared after manager_, so the member order also destroys the controller
  // first.
  std::unique_ptr<PodcastsController> controller_;
  // yes_ is the answer every askYesNo gets; it is true unless a test changes it.
  bool yes_ = true;
  std::vector<std::string> questions_;
  std::vector<std::pair<std::string, std::string>> shownTexts_;
  std::optional<AddPodcastFields> addFields_;
  std::optional<std::string> importPath_;
  std::optional<std::string> exportPath_;
  std::vector<std::pair<PodcastsList, int>> changes_;
  std::vector<PodcastsList> focus_;
};

TEST_F(Podcasts, LoadsAFeedAndPlaysItsEpisodesWithChapters) {
  server_.Add("/show/feed.xml", HttpRoute().Body(FeedXml("Show", 3)));
  server_.Add("/show/chapters/2.json", HttpRoute().Body(R"({"chapters": [{"startTime": 0, "title": "Intro"},
      {"startTime": 61, "title": "News"}]})"));
  Subscribe("Show", "/show/feed.xml");
  Open();
  ASSERT_THAT(controller_->Lines(PodcastsList::Subscriptions), ElementsAre("Show"));
  // LoadEpisodes(0) loads the first subscription. "!Loading episodes" is spoken at once, but the
  // count only comes after the fetch, which is why Heard pumps the UI port.
  controller_->LoadEpisodes(0);
  EXPECT_EQ(speech_.Said().front(), "!Loading episodes");
  ASSERT_TRUE(Heard("!3 episodes"));
  EXPECT_THAT(controller_->Lines(PodcastsList::Episodes),
              ElementsAre("Show 1 (01 Jan 2024) - Notes 1", "Show 2 (02 Jan 2024) - Notes 2",
                          "Show 3 (03 Jan 2024) - Notes 3"));
  // The description is the second episode's notes, with the decoded HTML tags removed.
  EXPECT_EQ(controller_->DescriptionText(1), "Notes 2");
  EXPECT_EQ(focus_.back(), PodcastsList::Episodes);
  // After a load, the episodes list is reported changed with row 0 selected, and it takes the
  // focus.
  EXPECT_EQ(changes_.back(), std::make_pair(PodcastsList::Episodes, 0));

  // PlayEpisodes takes row indexes, so {1, 2} queues episodes 2 and 3 as a single queue.
  // "audio/2.mp3" resolves against "/show/feed.xml" into "/show/audio/2.mp3".
  controller_->PlayEpisodes({1, 2});
  ASSERT_EQ(player_.queues.size(), 1u);
  EXPECT_THAT(player_.queues[0], ElementsAre(server_.Url("/show/audio/2.mp3"), server_.Url("/show/audio/3.mp3")));
  EXPECT_EQ(speech_.Said().back(), "!Playing 2 episodes");
  // The chapters of the first selected episode reach the player, even after
  // the dialog closed.
  controller_->Close();
  // Chapters arrive later than the queue, so the test pumps until they are delivered.
  // "chapters/2.json" has two entries, so chapters[1] is "News", which starts at 61.
  ASSERT_TRUE(PumpUntil(port_, [&] { return !player_.chapters.empty(); }));
  EXPECT_EQ(player_.chapterLocation, server_.Url("/show/audio/2.mp3"));
  EXPECT_EQ(player_.chapters[1].title, "News");
  // Only the first selected episode's chapters are fetched.
  for (const auto& request : server_.Requests()) EXPECT_NE(request.target, "/show/chapters/3.json");
}

// A 404 feed leads to one spoken failure and one report titled "Podcast Load Failed" that carries
// the status, and the episodes list stays empty.
TEST_F(Podcasts, AFailedLoadShowsTheReport) {
  server_.Add("/broken.xml", HttpRoute().Status(404).Body("Not found"));
  Subscribe("Broken", "/broken.xml");
  Open();
  controller_->LoadEpisodes(0);
  ASSERT_TRUE(Heard("!Failed to load episodes"));
  ASSERT_EQ(shownTexts_.size(), 1u);
  EXPECT_EQ(shownTexts_[0].first, "Podcast Load Failed");
  EXPECT_THAT(shownTexts_[0].second, HasSubstr("HTTP status: 404"));
  EXPECT_TRUE(controller_->Episodes().empty());
}

TEST_F(Podcasts, LateAnswersAreDropped) {
  // The slow feed is answered only after 400 ms.
  server_.Add("/slow.xml", HttpRoute().Body(FeedXml("Slow", 2)).Delay(std::chrono::milliseconds(400)));
  server_.Add("/fast.xml", HttpRoute().Body(FeedXml("Fast", 1)));
  Subscribe("Slow", "/slow.xml");
  Subscribe("Fast", "/fast.xml");
  Open();
  // A newer load replaces an older one still on its way.
  controller_->LoadEpisodes(1);
  controller_->LoadEpisodes(0);
  ASSERT_TRUE(Heard("!1 episodes"));
  // A 600 ms sleep outlasts the 400 ms delay, so Slow's answer has arrived. Running the queued
  // tasks delivers it, and the checks below show it was dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  port_.RunQueuedTasks();
  EXPECT_THAT(controller_->Lines(PodcastsList::Episodes), ElementsAre("Fast 1 (01 Jan 2024) - Notes 1"));
  EXPECT_FALSE(speech_.Heard("!2 episodes"));
  // Closed while loading: the answer never shows, nothing is said.
  controller_->LoadEpisodes(1);
  controller_->Close();
  // Speech is cleared after Close, so any line spoken by the late answer would show up in Said().
  speech_.Clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  port_.RunQueuedTasks();
  EXPECT_TRUE(speech_.Said().empty());
}

// A 301 answer replaces the stored URL after a refresh, while a 302 answer keeps the original.
// "Permanent" sorts before "Temporary", which gives row 0 and row 1.
TEST_F(Podcasts, RemembersWhereAFeedMovedForGood) {
  server_.Add("/new.xml", HttpRoute().Body(FeedXml("Moved", 1)));
  server_.AddRedirect("/permanent.xml", 301, server_.Url("/new.xml"));
  server_.AddRedirect("/temporary.xml", 302, server_.Url("/new.xml"));
  Subscribe("Permanent", "/permanent.xml");
  Subscribe("Temporary", "/temporary.xml");
  Open();
  controller_->Refresh(0);
  ASSERT_TRUE(Heard("!1 episodes"));
  speech_.Clear();
  controller_->Refresh(1);
  ASSERT_TRUE(Heard("!1 episodes"));
  EXPECT_THAT(FeedUrls(), ElementsAre(server_.Url("/new.xml"), server_.Url("/temporary.xml")));
  // A successful refresh also stamps last_updated.
  EXPECT_GT(ListPodcastSubscriptions()[0].last_updated, 0);
  EXPECT_TRUE(focus_.empty());  // a refresh leaves the focus where it is
}

TEST_F(Podcasts, OrdersAndRemovesSubscriptions) {
  // The names become paths such as "/Alpha". No routes are added, because ordering never fetches
  // anything.
  for (const char* name : {"Alpha", "Bravo", "Charlie"}) Subscribe(name, std::string("/") + name);
  Open();
  // MoveSubscription(row, step) returns the new row. A move past either end returns -1 and says
  // nothing.
  EXPECT_EQ(controller_->MoveSubscription(0, -1), -1);
  EXPECT_EQ(controller_->MoveSubscription(2, +1), -1);
  EXPECT_TRUE(speech_.Said().empty());
  // Moving Charlie from row 2 to row 1 gives Alpha, Charlie, Bravo. The announcement names the
  // entry now above it; the next move, to row 0, says "moved to top" instead.
  EXPECT_EQ(controller_->MoveSubscription(2, -1), 1);
  EXPECT_EQ(speech_.Said().back(), "!Charlie moved below Alpha");
  EXPECT_EQ(controller_->MoveSubscription(1, -1), 0);
  EXPECT_EQ(speech_.Said().back(), "!Charlie moved to top");
  std::vector<int> order;
  // After the moves, sort_order is renumbered 1 to 3 from the top, and the rows come back in that
  // order.
  for (const auto& row : ListPodcastSubscriptions()) order.push_back(row.sort_order);
  EXPECT_THAT(order, ElementsAre(1, 2, 3));
  EXPECT_THAT(controller_->Lines(PodcastsList::Subscriptions), ElementsAre("Charlie", "Alpha", "Bravo"));

  // With yes_ false the question is still asked but nothing is removed. Row 1 is "Alpha" in
  // Charlie, Alpha, Bravo, so both questions name it.
  yes_ = false;
  controller_->Unsubscribe(1);
  EXPECT_EQ(ListPodcastSubscriptions().size(), 3u);
  yes_ = true;
  controller_->Unsubscribe(1);
  EXPECT_THAT(questions_, ElementsAre("Unsubscribe from \"Alpha\"?", "Unsubscribe from \"Alpha\"?"));
  EXPECT_THAT(controller_->Lines(PodcastsList::Subscriptions), ElementsAre("Charlie", "Bravo"));
  EXPECT_EQ(speech_.Said().back(), "!Unsubscribed");
}

TEST_F(Podcasts, SearchesPreviewsAndSubscribes) {
  server_.Add("/feeds/one.xml", HttpRoute().Body(FeedXml("Found", 2)));
  // The search answer starts with blank lines and is served as text/javascript, yet it still
  // reads. The second result has no feedUrl and is dropped, which gives "!1 results".
  server_.Add("/search", HttpRoute()
                             .Body("\n\n{\"results\": [{\"collectionName\": \"Found Show\", \"artistName\": \"Artist\", "
                                   "\"feedUrl\": \"" + server_.Url("/feeds/one.xml") + "\"}, "
                                   "{\"collectionName\": \"No Feed\"}]}")
                             .Header("Content-Type", "text/javascript"));
  Open();
  // A query of only blanks is ignored silently.
  controller_->Search("   ");
  EXPECT_TRUE(speech_.Said().empty());
  controller_->Search("found show");
  EXPECT_EQ(speech_.Said().back(), "!Searching");
  ASSERT_TRUE(Heard("!1 results"));
  EXPECT_THAT(controller_->Lines(PodcastsList::SearchResults), ElementsAre("Found Show - Artist"));
  EXPECT_EQ(focus_.back(), PodcastsList::SearchResults);

  // Preview fetches the result's feed and plays its first episode, resolved against
  // "/feeds/one.xml".
  controller_->Preview(0);
  EXPECT_EQ(speech_.Said().back(), "!Loading preview");
  ASSERT_TRUE(Heard("!Playing"));
  EXPECT_THAT(player_.queues.back(), ElementsAre(server_.Url("/feeds/audio/1.mp3")));

  controller_->Subscribe(-1);
  EXPECT_EQ(speech_.Said().back(), "!Select a podcast first");
  // The subscription takes the search result's name, "Found Show", not the feed title "Found". A
  // second Subscribe of the same feed reports a failure.
  controller_->Subscribe(0);
  EXPECT_EQ(speech_.Said().back(), "!Subscribed");
  controller_->Subscribe(0);
  EXPECT_EQ(speech_.Said().back(), "!Already subscribed or failed");
  EXPECT_THAT(controller_->Lines(PodcastsList::Subscriptions), ElementsAre("Found Show"));

  // Adding "/search" again replaces the route; an empty results array is announced as "!No
  // results".
  server_.Add("/search", HttpRoute().Body("{\"results\": []}"));
  controller_->Search("nothing");
  ASSERT_TRUE(Heard("!No results"));
}

TEST_F(Podcasts, AddsAFeedByUrlWithALoginUsedOnce) {
  // The route demands a login of user "member" and password "pa55".
  server_.Add("/private.xml", HttpRoute().Body(FeedXml("Members", 1)).Login("member:pa55"));
  Open();
  addFields_ = AddPodcastFields{"feed://127.0.0.1:" + std::to_string(server_.Port()) + "/private.xml", "member", "pa55"};
  controller_->AddUrl();
  EXPECT_EQ(speech_.Said().back(), "!Fetching feed");
  ASSERT_TRUE(Heard("!Podcast added"));
  ASSERT_EQ(ListPodcastSubscriptions().size(), 1u);
  EXPECT_EQ(ListPodcastSubscriptions()[0].name, "Members");
  EXPECT_EQ(ListPodcastSubscriptions()[0].feed_url, server_.Url("/private.xml"));
  // Later loads send no login: the feed asks again and the report says so,
  // without the password.
  controller_->LoadEpisodes(0);
  ASSERT_TRUE(Heard("!Failed to load episodes"));
  EXPECT_THAT(shownTexts_.back().second, HasSubstr("HTTP status: 401"));
  EXPECT_THAT(shownTexts_.back().second, Not(HasSubstr("pa55")));
  // A wrong password: the fetch fails and nothing is subscribed.
  server_.Add("/other.xml", HttpRoute().Body(FeedXml("Other", 1)).Login("member:pa55"));
  // The wrong password fails the fetch. The failure is reported under "Podcast Fetch Failed" and
  // the subscription count stays 1.
  addFields_ = AddPodcastFields{server_.Url("/other.xml"), "member", "wrong"};
  controller_->AddUrl();
  ASSERT_TRUE(Heard("!Failed to fetch feed"));
  EXPECT_EQ(shownTexts_.back().first, "Podcast Fetch Failed");
  EXPECT_EQ(ListPodcastSubscriptions().size(), 1u);
  // A feed without a title is added under "Unknown Podcast".
  server_.Add("/untitled.xml", HttpRoute().Body("<rss><channel><item><title>A</title><enclosure url='a.mp3'/></item>"));
  addFields_ = AddPodcastFields{server_.Url("/untitled.xml"), "", ""};
  speech_.Clear();
  controller_->AddUrl();
  ASSERT_TRUE(Heard("!Podcast added"));
  // The list is alphabetical, so "Members" comes before "Unknown Podcast".
  EXPECT_THAT(controller_->Lines(PodcastsList::Subscriptions), ElementsAre("Members", "Unknown Podcast"));
}

TEST_F(Podcasts, DownloadsIntoTheFeedsFolder) {
  // The feed title holds "../" parts and the subscription name holds a colon, so both must be made
  // safe before they become folder or file names.
  server_.Add("/dl/feed.xml", HttpRoute().Body(FeedXml("../../Escape", 3)));
  // Each audio file is 1000 bytes of its own digit.
  for (const char* n : {"1", "2", "3"}) server_.Add(std::string("/dl/audio/") + n + ".mp3", HttpRoute().Body(std::string(1000, *n)));
  Subscribe("My Show: Live", "/dl/feed.xml");
  settings_.downloadsOrganizeByFeed = true;
  Open();
  controller_->DownloadAll();
  EXPECT_EQ(speech_.Said().back(), "!No episodes loaded");
  controller_->LoadEpisodes(0);
  ASSERT_TRUE(Heard("!3 episodes"));
  controller_->DownloadSelected({});
  EXPECT_EQ(speech_.Said().back(), "!No episode selected");
  controller_->DownloadSelected({0});
  EXPECT_EQ(speech_.Said().back(), "!Downloading");
  // Episode 0 is already downloading and is skipped, which leaves 2 of the 3 episodes.
  controller_->DownloadAll();  // the first is downloading already
  EXPECT_EQ(speech_.Said().back(), "!Downloading 2 episodes, 1 skipped");
  // With organizing by feed, the folder is named after the subscription, with ":" written as "_".
  // The episode titles are rewritten so the files land inside it under the names checked below.
  const fs::path folder = downloads_.Path() / "My Show_ Live";
  // The test relays finished jobs from ended_ to the manager under the lock until nothing is
  // active or queued.
  ASSERT_TRUE(PumpUntil(port_, [&] {
    std::lock_guard lock(endedMutex_);
    for (const auto& [job, success] : ended_) manager_.OnDownloadFinished(job, success);
    ended_.clear();
    return manager_.ActiveCount() == 0 && manager_.QueuedCount() == 0;
  }));
  for (const char* name : {"_.._Escape 1.mp3", "_.._Escape 2.mp3", "_.._Escape 3.mp3"}) {
    EXPECT_TRUE(fs::exists(folder / name)) << name;
  }
  controller_->DownloadSelected({0, 1});
  EXPECT_EQ(speech_.Said().back(), "!All selected episodes already downloaded");
  controller_->DownloadAll();
  EXPECT_EQ(speech_.Said().back(), "!No episodes to download");

  // Without a downloads folder setting, the desktop's Downloads folder.
  settings_.downloadsPath.clear();
  settings_.downloadsOrganizeByFeed = false;
  controller_->DownloadSelected({2});
  EXPECT_EQ(speech_.Said().back(), "!Downloading");
  EXPECT_EQ(manager_.ActiveCount() + manager_.QueuedCount(), 1u);
}

TEST_F(Podcasts, NoDownloadsFolderAtAll) {
  server_.Add("/f.xml", HttpRoute().Body(FeedXml("F", 1)));
  Subscribe("F", "/f.xml");
  // The rebuilt controller's lookup answers no name at all. With downloadsPath also empty, there
  // is no folder to download into.
  controller_ = std::make_unique<PodcastsController>(PodcastsServices{
      port_, player_, settings_, manager_, NetWebFetch(), speech_.Function(),
      [](std::string_view) { return std::optional<std::string>(); }});
  settings_.downloadsPath.clear();
  Open();
  controller_->LoadEpisodes(0);
  ASSERT_TRUE(Heard("!1 episodes"));
  controller_->DownloadAll();
  EXPECT_EQ(speech_.Said().back(), "!Please set a downloads folder in Options");
}

TEST_F(Podcasts, ImportsAnOpmlOf500FeedsWithoutFetching) {
  // 500 outlines sit inside a category outline. Each has a title and a query string in its URL,
  // and one more outline repeats feed 0's URL.
  std::string opml = "<?xml version=\"1.0\"?><opml version=\"2.0\"><body><outline text=\"Category\">";
  for (int i = 0; i < 500; ++i) {
    opml += "<outline type=\"rss\" text=\"Feed " + std::to_string(i) + " &amp; co\" xmlUrl=\"http://feeds.example.com/" +
            std::to_string(i) + "?a=1&b=2\"/>";
  }
  opml += "<outline text=\"Again\" xmlUrl=\"http://feeds.example.com/0?a=1&b=2\"/></outline></body></opml>";
  testing::WriteText(home_ / "feeds.opml", opml);
  Open();
  importPath_ = (home_ / "feeds.opml").string();
  controller_->ImportOpml();
  // The repeated URL is the one skipped. Every outline has a title, so fetches_ stays 0.
  ASSERT_TRUE(Heard("!Imported 500 feeds, 1 skipped"));
  EXPECT_TRUE(speech_.Heard("!Importing feeds"));
  EXPECT_EQ(fetches_, 0);
  const auto rows = ListPodcastSubscriptions();
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(controller_->Lines(PodcastsList::Subscriptions).size(), 500u);
  // The first row keeps its query string intact.
  EXPECT_EQ(rows[0].feed_url, "http://feeds.example.com/0?a=1&b=2");
}

TEST_F(Podcasts, ImportFetchesMissingTitles) {
  server_.Add("/titled.xml", HttpRoute().Body(FeedXml("Fetched Title", 1)));
  Subscribe("Known", "/known.xml");
  // None of the three outlines has a title. "/titled.xml" is fetched for its title. "/gone.xml"
  // has no route and is added as "Unknown Podcast". "/known.xml" is already subscribed and is
  // skipped.
  testing::WriteText(home_ / "list.opml",
                     "<opml><body><outline xmlUrl=\"" + server_.Url("/titled.xml") + "\"/><outline xmlUrl=\"" +
                         server_.Url("/gone.xml") + "\"/><outline xmlUrl=\"" + server_.Url("/known.xml") + "\"/></body></opml>");
  // An empty file gives "!No feeds found in file".
  testing::WriteText(home_ / "empty.opml", "");
  Open();
  importPath_ = (home_ / "empty.opml").string();
  controller_->ImportOpml();
  ASSERT_TRUE(Heard("!No feeds found in file"));
  importPath_ = (home_ / "list.opml").string();
  controller_->ImportOpml();
  ASSERT_TRUE(Heard("!Imported 2 feeds, 1 skipped"));
  EXPECT_THAT(controller_->Lines(PodcastsList::Subscriptions), ElementsAre("Fetched Title", "Known", "Unknown Podcast"));
  EXPECT_EQ(fetches_, 2);  // the feed already subscribed is not fetched
}

TEST_F(Podcasts, ExportsTheSubscriptions) {
  Open();
  exportPath_ = (home_ / "podcasts.opml").string();
  controller_->ExportOpml();
  EXPECT_EQ(speech_.Said().back(), "!No subscriptions to export");
  Subscribe("Tom & \"Jerry\"", "/tj.xml");
  Subscribe("Second", "/second.xml");
  // Open runs again so the controller lists the two new subscriptions.
  Open();
  controller_->ExportOpml();
  EXPECT_EQ(speech_.Said().back(), "!Exported 2 subscriptions");
  const auto back = ReadOpmlFile(home_ / "podcasts.opml");
  ASSERT_EQ(back.size(), 2u);
  // "Second" sorts before "Tom", so the quoted name is the second outline and comes back with its
  // ampersand and quotes intact.
  EXPECT_EQ(back[1].title, "Tom & \"Jerry\"");  // in list order, alphabetical until one is moved
  // A path in a folder that does not exist fails to create the file.
  exportPath_ = (home_ / "missing-folder" / "podcasts.opml").string();
  controller_->ExportOpml();
  EXPECT_EQ(speech_.Said().back(), "!Failed to create file");
}

}  // namespace
}  // namespace harkwell
