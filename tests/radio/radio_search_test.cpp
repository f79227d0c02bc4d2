// The Internet Radio dialog's searches and stream lookups through the
// controller, with the program's HTTP client against a loopback server and the
// UI thread's queue pumped by the test: the dialog answers at once, results
// arrive later, late results of a closed dialog or an older search are dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/db_test_support.h"
#include "net/net_fixture.h"
#include "radio/program_fetch.h"
#include "radio/radio_controller.h"
#include "radio_test_support.h"
#include "support_fakes/loopback_http_server.h"

namespace harkwell::testing {
namespace {

// The UI thread's queue: workers post, the test runs what arrived.
class UiQueue {
 public:
  // Workers reach this through the posting callback the fixture gives the controller, so the lock
  // lets their posts race safely with RunPending on the test thread.
  void Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  void RunPending() {
    std::deque<std::function<void()>> pending;
    {
      std::lock_guard lock(mutex_);
      // The whole queue is swapped out under the lock and run unlocked, so a task that posts again
      // lands in the next round instead of blocking on mutex_ or running in this pass.
      pending.swap(tasks_);
    }
    for (auto& task : pending) task();
  }
  // Runs what arrives until `done` holds; fails the test after 20 s.
  void RunUntil(const std::function<bool()>& done) {
    // The deadline is counted from this call, and every round runs what has arrived and then
    // sleeps 2 ms, so the loop waits on worker threads without spinning hard.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // `done` is checked before any pumping, so a condition that already holds returns at once and
    // runs nothing that is queued.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the awaited result never arrived";
        return;
      }
      RunPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

// The Radio Browser routes answer as JSON through this; the TuneIn routes below send OPML bodies
// without the header.
HttpRoute Json(std::string body) { return HttpRoute().Header("Content-Type", "application/json").Body(std::move(body)); }

class RadioSearch : public OpenDatabaseTest {
 protected:
  void SetUp() override {
    OpenDatabaseTest::SetUp();
    // Registered for every test because each test opens the dialog, and an opening asks for the
    // country list until one load has succeeded.
    server.Add("/json/countries?hidebroken=true&order=stationcount&reverse=true",
               Json(R"([{"name":"Germany"},{"name":"Austria"}])"));
  }

  bool Said(const std::string& text) const {
    return std::find(spoken.begin(), spoken.end(), text) != spoken.end();
  }
  // Counts requests whose target equals the given path and query exactly; for example, a second
  // opening after a good load must leave the country target at one.
  std::size_t RequestsFor(const std::string& target) {
    std::size_t count = 0;
    for (const SeenRequest& request : server.Requests()) count += request.target == target ? 1 : 0;
    return count;
  }
  // Open starts the country load off the UI thread; pumping until CountriesLoaded holds lets later
  // steps rely on the country choices.
  void OpenAndLoadCountries() {
    controller.Open(view.View());
    queue.RunUntil([&] { return controller.CountriesLoaded(); });
  }

  // Members are built in declaration order, so server, queue, player, spoken and view exist before
  // services and controller, which refer to them, and they outlive the controller.
  net::test::ProxyVariablesCleared noProxy;
  LoopbackHttpServer server;
  UiQueue queue;
  RecordingPlayer player;
  Spoken spoken;
  RecordingView view;
  // All three addresses point at the one loopback server; radioBrowserServers is the list that the
  // failed-load test swaps for a dead port and back.
  RadioServices services{{server.Url("")}, server.Url(""), server.Url("")};
  // The lambdas capture this: tasks go to the test's queue, every call returns the current
  // services (so a change made between openings is seen), and each spoken text is recorded while
  // the bool is ignored.
  RadioController controller{{player, ProgramFetcher(), [this](std::function<void()> task) { queue.Post(std::move(task)); },
                              [this] { return services; },
                              [this](std::string_view text, bool) { spoken.emplace_back(text); }}};
};

TEST_F(RadioSearch, CountriesAreLoadedOncePerRun) {
  OpenAndLoadCountries();
  EXPECT_EQ(controller.CountryChoices(), (std::vector<std::string>{"(Any)", "Germany", "Austria"}));
  EXPECT_EQ(view.countriesRefills, 1);
  controller.Close();
  // The list is already loaded, so this opening must send no request; RunPending only flushes
  // anything posted, and the count checked below stays at one.
  controller.Open(view.View());
  queue.RunPending();
  EXPECT_EQ(RequestsFor("/json/countries?hidebroken=true&order=stationcount&reverse=true"), 1u);
}

TEST_F(RadioSearch, AFailedCountryLoadIsTriedAgainAtTheNextOpening) {
  // Nothing listens on an unused loopback port, so the country request fails and only the "(Any)"
  // choice remains.
  services.radioBrowserServers = {"http://127.0.0.1:" + std::to_string(UnusedLoopbackPort())};
  controller.Open(view.View());
  // True straight after Open, before any queued task runs, because the load happens on a worker.
  EXPECT_TRUE(controller.CountriesLoading());
  queue.RunUntil([&] { return !controller.CountriesLoading(); });
  EXPECT_FALSE(controller.CountriesLoaded());
  EXPECT_EQ(controller.CountryChoices(), std::vector<std::string>{"(Any)"});
  controller.Close();
  // The servers are restored to show that a failed load is not remembered as done, so the next
  // opening tries again.
  services.radioBrowserServers = {server.Url("")};
  OpenAndLoadCountries();
  EXPECT_EQ(controller.CountryChoices().size(), 3u);
}

TEST_F(RadioSearch, SearchingSpeaksAtOnceAndTheResultsLater) {
  // The term "jazz & blues" appears form-encoded here (space as +, & as %26). The first station
  // has url_resolved, country and bitrate and the second only a name and url, which gives the two
  // label forms checked below.
  server.Add("/json/stations/search?limit=100&hidebroken=true&name=jazz+%26+blues",
             Json(R"([{"name":"Jazz","url_resolved":"http://s/jazz","country":"Germany","bitrate":128},)"
                  R"({"name":"Blues","url":"http://s/blues"}])"));
  OpenAndLoadCountries();
  controller.Search(StationSource::kRadioBrowser, "jazz & blues", "(Any)");
  // Spoken before any queued task has run, so the announcement comes from Search itself and not
  // from the result.
  EXPECT_EQ(spoken, Spoken{"Searching"});
  EXPECT_TRUE(controller.Searching());
  queue.RunUntil([&] { return !controller.Searching(); });
  EXPECT_EQ(spoken, (Spoken{"Searching", "Found 2 stations"}));
  EXPECT_EQ(controller.ResultLines(), (std::vector<std::string>{"Jazz (Germany) [128k]", "Blues"}));
  EXPECT_EQ(controller.ResultSelection(), 0);
  EXPECT_EQ(view.resultsFocused, 1);
  // The view's busy callback is recorded once when the search starts (on) and once when the
  // results arrive (off).
  EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
}

TEST_F(RadioSearch, WhatEachSourceSendsAndTheEmptySearch) {
  server.Add("/json/stations/search?limit=100&hidebroken=true&country=Austria&order=clickcount&reverse=true",
             Json("[]"));
  server.Add("/Search.ashx?query=fm", HttpRoute().Body("<opml><body/></opml>"));
  OpenAndLoadCountries();
  // An empty term with no country or "(Any)", and an empty TuneIn term even with a country, are
  // refused at once. An empty Radio Browser term with a real country searches that country by
  // click count, and both routes answer with no stations.
  const struct {
    StationSource source;
    const char* term;
    const char* country;
    const char* spoken;
  } cases[] = {
      {StationSource::kRadioBrowser, "", "", "Enter a search term"},
      {StationSource::kRadioBrowser, "", "(Any)", "Enter a search term"},
      {StationSource::kTuneIn, "", "Austria", "Enter a search term"},
      {StationSource::kRadioBrowser, "", "Austria", "No stations found"},
      {StationSource::kTuneIn, "fm", "Austria", "No stations found"},
  };
  for (const auto& test : cases) {
    spoken.clear();
    controller.Search(test.source, test.term, test.country);
    queue.RunUntil([&] { return !controller.Searching(); });
    // Only the last announcement is compared, because a search that really runs speaks "Searching"
    // first.
    EXPECT_EQ(spoken.back(), test.spoken) << test.term << " / " << test.country;
  }
}

TEST_F(RadioSearch, ClosingDropsTheLateResultAndANewSearchReplacesTheOld) {
  // The server never answers this route, so that search stays outstanding until it is replaced or
  // dropped.
  server.Add("/json/stations/search?limit=100&hidebroken=true&name=silent", HttpRoute().Silent());
  server.Add("/json/stations/search?limit=100&hidebroken=true&name=quick",
             Json(R"([{"name":"Quick","url":"http://s/q"}])"));
  OpenAndLoadCountries();
  controller.Search(StationSource::kRadioBrowser, "silent", "");
  // Issued at once after the silent search; only this one may report, so one "Found" is spoken and
  // the results hold Quick alone.
  controller.Search(StationSource::kRadioBrowser, "quick", "");
  queue.RunUntil([&] { return !controller.Searching(); });
  EXPECT_EQ(spoken, (Spoken{"Searching", "Searching", "Found 1 stations"}));
  EXPECT_EQ(controller.ResultLines(), std::vector<std::string>{"Quick"});

  spoken.clear();
  controller.Search(StationSource::kRadioBrowser, "silent", "");
  // Closed while the silent search is outstanding: Searching must turn false at once, and nothing
  // posted afterwards may speak.
  controller.Close();
  EXPECT_FALSE(controller.Searching());
  // The wait gives any late post time to reach the queue before it is pumped.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  queue.RunPending();
  EXPECT_EQ(spoken, Spoken{"Searching"});
}

// Each test starts from a finished TuneIn search for "two" with two results: "Two Streams", whose
// Tune.ashx answer lists two stream URLs, and "Dead", whose lookup gets a 404. spoken is cleared
// so tests see only what the lookup says.
class RadioLookup : public RadioSearch {
 protected:
  void SetUp() override {
    RadioSearch::SetUp();
    server.Add("/Search.ashx?query=two", HttpRoute().Body(
        "<opml><body><outline type=\"audio\" text=\"Two Streams\" URL=\"" + server.Url("/Tune.ashx?id=s2") +
        "\"/><outline type=\"audio\" text=\"Dead\" URL=\"" + server.Url("/Tune.ashx?id=dead") + "\"/></body></opml>"));
    // A plain body with one URL per line, /high then /low, which the menu offers as "Stream 1" and
    // "Stream 2".
    server.Add("/Tune.ashx?id=s2", HttpRoute().Body(server.Url("/high") + "\n" + server.Url("/low") + "\n"));
    server.Add("/Tune.ashx?id=dead", HttpRoute().Status(404));
    OpenAndLoadCountries();
    controller.Search(StationSource::kTuneIn, "two", "");
    queue.RunUntil([&] { return !controller.Searching(); });
    spoken.clear();
  }

  // Selects a result line, presses the key, and pumps the queue until the stream lookup has ended.
  void Key(int line, RadioController::ResultsKey key) {
    controller.SelectResult(line);
    controller.HandleResultsKey(key);
    queue.RunUntil([&] { return !controller.LookingUp(); });
  }
};

TEST_F(RadioLookup, TwoStreamsOpenAMenu) {
  // The fake menu returns this index: 1 picks /low, 0 picks /high, and -1 means the menu was
  // dismissed.
  view.menuAnswer = 1;
  Key(0, RadioController::ResultsKey::kPlay);
  ASSERT_EQ(view.menus.size(), 1u);
  EXPECT_EQ(view.menus[0], (std::vector<std::string>{"Stream 1", "Stream 2"}));
  // Playing replaces the queue with the chosen stream alone, and success is not spoken.
  EXPECT_EQ(player.queues, (std::vector<std::vector<std::string>>{{server.Url("/low")}}));
  EXPECT_TRUE(spoken.empty());

  view.menuAnswer = 0;
  Key(0, RadioController::ResultsKey::kCopy);
  EXPECT_EQ(view.clipboard, server.Url("/high"));
  EXPECT_EQ(spoken, Spoken{"URL copied"});
}

TEST_F(RadioLookup, ADismissedMenuPlaysNothingAndSaysNothingButCopyingReportsIt) {
  view.menuAnswer = -1;
  Key(0, RadioController::ResultsKey::kPlay);
  EXPECT_TRUE(player.queues.empty());
  EXPECT_TRUE(spoken.empty());
  // Unlike play, a dismissed menu on copy is reported as a failed lookup.
  Key(0, RadioController::ResultsKey::kCopy);
  EXPECT_EQ(spoken, Spoken{"Could not get stream URL"});
}

TEST_F(RadioLookup, NoStreamSaysSo) {
  // Result 1 is "Dead"; its lookup gets a 404, so there is no stream to play.
  Key(1, RadioController::ResultsKey::kPlay);
  EXPECT_EQ(spoken, Spoken{"Could not get stream URL"});
  EXPECT_TRUE(player.queues.empty());
}

TEST_F(RadioLookup, AddToFavoritesKeepsTheChosenStream) {
  // -1 means nothing is selected; the refusal is spoken at once, with no lookup.
  controller.SelectResult(-1);
  controller.AddSelectedResultToFavorites();
  EXPECT_EQ(spoken, Spoken{"Select a station first"});
  view.menuAnswer = 0;
  controller.SelectResult(0);
  controller.AddSelectedResultToFavorites();
  queue.RunUntil([&] { return !controller.LookingUp(); });
  EXPECT_EQ(spoken, (Spoken{"Select a station first", "Added to favorites"}));
  ASSERT_EQ(ListRadioFavorites().size(), 1u);
  EXPECT_EQ(ListRadioFavorites()[0].name, "Two Streams");
  // The favorite keeps the stream chosen in the menu (index 0, /high), not the Tune.ashx address
  // of the search result.
  EXPECT_EQ(ListRadioFavorites()[0].url, server.Url("/high"));
  EXPECT_EQ(controller.FavoriteLines(), std::vector<std::string>{"Two Streams"});
}

TEST_F(RadioLookup, ALookupOfAClosedDialogIsDropped) {
  // The route is registered again as silent so the lookup is still outstanding when the dialog
  // closes.
  server.Add("/Tune.ashx?id=s2", HttpRoute().Silent());
  controller.SelectResult(0);
  controller.HandleResultsKey(RadioController::ResultsKey::kPlay);
  EXPECT_TRUE(controller.LookingUp());
  controller.Close();
  // After Close, whatever the lookup posts later must neither play nor open a menu.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  queue.RunPending();
  EXPECT_TRUE(player.queues.empty());
  EXPECT_TRUE(view.menus.empty());
}

}  // namespace
}  // namespace harkwell::testing
