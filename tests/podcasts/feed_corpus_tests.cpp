// The feed reader over real feeds from other projects' test suites: every
// feed reads without a crash or a hang, and where the source project ships
// its expected parse, the episodes it expects come out with the same titles
// and URLs. The program's own rules, where they differ, are applied to the
// expectation and said here:
// - an episode needs a title and an http(s) enclosure (the program plays and
//   downloads nothing else), so expected entries without either are left out;
// - of several enclosures the first audio or video one plays, else the first
//   that is not an image, else the first;
// - titles are shown on one line: blank runs count as one space;
// - the episodes keep the document's order (podcastparser reorders a
//   "serial" show), and all of them are read (a ".param.json" beside an
//   expectation limits podcastparser's count);
// - a feed without a title has none (podcastparser names it after its file);
// - an item with sound but no title is listed under its file's name, also
//   where podcastparser drops it (several enclosures, see kOwnRule).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "net/url.h"
#include "podcasts/feed_encoding.h"
#include "podcasts/feed_reader.h"
#include "podcasts/url_text.h"
#include "podcasts/xml_text.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpora = HARKWELL_CORPORA_DIR;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ExpectedEpisode {
  std::string title;
  std::string url;
  friend bool operator==(const ExpectedEpisode&, const ExpectedEpisode&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ExpectedEpisode& e) {
    return out << "{" << e.title << " | " << e.url << "}";
  }
};

struct Expectation {
  std::string channelTitle;
  std::vector<ExpectedEpisode> episodes;
  bool reordered = false;
};

struct Candidate {
  std::string url;
  std::string type;
};

std::string Choose(const std::vector<Candidate>& candidates) {
  for (const Candidate& c : candidates) {
    if (c.type.starts_with("audio/") || c.type.starts_with("video/")) return c.url;
  }
  for (const Candidate& c : candidates) {
    if (!c.type.starts_with("image/")) return c.url;
  }
  return candidates.empty() ? std::string() : candidates.front().url;
}

void AddIfPlayable(Expectation& expectation, const std::string& title, const std::vector<Candidate>& candidates) {
  const std::string url(TrimBlanks(Choose(candidates)));
  const std::string shownTitle = CollapseBlanks(title);
  if (!shownTitle.empty() && net::IsHttpUrl(url)) expectation.episodes.push_back({shownTitle, url});
}

std::string StringOr(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// podcastparser writes {"title", "episodes": [{"title", "enclosures": [{"url", "mime_type"}]}]};
// rss-parser writes {"feed": {"title", "items": [{"title", "enclosure": {"url", "type"}}]}}.
std::optional<Expectation> ReadExpectation(const fs::path& path) {
  const nlohmann::json json = nlohmann::json::parse(ReadBytes(path), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;  // one file is not UTF-8 JSON
  Expectation expectation;
  if (json.contains("episodes")) {
    expectation.channelTitle = StringOr(json, "title");
    if (path.stem().string().ends_with("__" + expectation.channelTitle)) expectation.channelTitle.clear();
    expectation.reordered = StringOr(json, "type") == "serial";
    for (const auto& episode : json["episodes"]) {
      std::vector<Candidate> candidates;
      for (const auto& enclosure : episode.value("enclosures", nlohmann::json::array())) {
        candidates.push_back({StringOr(enclosure, "url"), StringOr(enclosure, "mime_type")});
      }
      AddIfPlayable(expectation, StringOr(episode, "title"), candidates);
    }
    return expectation;
  }
  if (!json.contains("feed")) return std::nullopt;
  const nlohmann::json& feed = json["feed"];
  expectation.channelTitle = StringOr(feed, "title");
  for (const auto& item : feed.value("items", nlohmann::json::array())) {
    std::vector<Candidate> candidates;
    if (item.contains("enclosure")) {
      candidates.push_back({StringOr(item["enclosure"], "url"), StringOr(item["enclosure"], "type")});
    }
    AddIfPlayable(expectation, StringOr(item, "title"), candidates);
  }
  return expectation;
}

const std::map<std::string, std::vector<ExpectedEpisode>> kOwnRule = {
    {"podcastparser__no_title_multi_enclosure", {{"test", "http://example.com/test.mp3"}}},
};

std::optional<fs::path> FeedFor(const fs::path& expected) {
  for (const auto& entry : fs::directory_iterator(kCorpora / "feeds")) {
    if (entry.path().stem() == expected.stem()) return entry.path();
  }
  return std::nullopt;
}

Feed ReadCorpusFeed(const fs::path& path) {
  // No feed URL: the source projects resolved relative links against files.
  return ReadFeed(DecodeDocumentBytes(ReadBytes(path)), "");
}

TEST(FeedCorpus, EveryFeedReadsCleanly) {
  std::size_t largestSize = 0;
  fs::path largest;
  int files = 0;
  int episodes = 0;
  for (const auto& entry : fs::directory_iterator(kCorpora / "feeds")) {
    const Feed feed = ReadCorpusFeed(entry.path());
    ++files;
    episodes += static_cast<int>(feed.episodes.size());
    EXPECT_TRUE(IsValidUtf8(feed.channelTitle)) << entry.path();
    for (const Episode& episode : feed.episodes) {
      EXPECT_FALSE(episode.title.empty()) << entry.path();
      EXPECT_TRUE(net::IsHttpUrl(episode.audioUrl)) << entry.path() << ": " << episode.audioUrl;
      EXPECT_TRUE(IsValidUtf8(episode.title) && IsValidUtf8(episode.description)) << entry.path();
    }
    if (entry.file_size() > largestSize) {
      largestSize = entry.file_size();
      largest = entry.path();
    }
  }
  EXPECT_GT(files, 200);
  EXPECT_GT(episodes, 800);
  const std::string bytes = ReadBytes(largest);
  const auto start = std::chrono::steady_clock::now();
  const Feed feed = ReadFeed(DecodeDocumentBytes(bytes), "");
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  std::printf("Largest corpus feed: %s, %zu bytes, %zu episodes read in %.2f ms (debug build)\n",
              largest.filename().c_str(), bytes.size(), feed.episodes.size(), elapsed.count());
}

TEST(FeedCorpus, EpisodesMatchTheSourceProjectsExpectations) {
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(kCorpora / "feed-expected")) {
    const std::optional<fs::path> feedPath = FeedFor(entry.path());
    std::optional<Expectation> expectation = ReadExpectation(entry.path());
    if (!feedPath || !expectation || entry.path().string().ends_with(".param.json")) continue;
    const Feed feed = ReadCorpusFeed(*feedPath);
    std::vector<ExpectedEpisode> got;
    for (const Episode& episode : feed.episodes) got.push_back({episode.title, episode.audioUrl});
    if (const auto own = kOwnRule.find(entry.path().stem().string()); own != kOwnRule.end()) {
      expectation->episodes = own->second;
    }
    if (fs::exists(fs::path(entry.path()).replace_extension(".param.json"))) {
      got.resize(std::min(got.size(), expectation->episodes.size()));
    }
    if (expectation->reordered) {
      const auto byTitle = [](const ExpectedEpisode& a, const ExpectedEpisode& b) { return a.title < b.title; };
      std::sort(got.begin(), got.end(), byTitle);
      std::sort(expectation->episodes.begin(), expectation->episodes.end(), byTitle);
    }
    EXPECT_EQ(got, expectation->episodes) << feedPath->filename();
    if (!expectation->channelTitle.empty()) {
      EXPECT_EQ(feed.channelTitle, CollapseBlanks(expectation->channelTitle)) << feedPath->filename();
    }
    compared += expectation->episodes.empty() ? 0 : 1;
  }
  EXPECT_GE(compared, 30);
}

TEST(FeedCorpus, RealShowsKeepTheirDetails) {
  const Feed giantBomb = ReadCorpusFeed(kCorpora / "feeds/rss-parser__giantbomb-podcast.rss");
  ASSERT_EQ(giantBomb.episodes.size(), 730u);
  EXPECT_EQ(giantBomb.episodes[0].publicationDate, "Tue, 01 Oct 2019 14:30:00 PST");
  EXPECT_THAT(giantBomb.episodes[0].description, ::testing::StartsWith("Video games! Ghost Recon Breakpoint"));

  const Feed chapters = ReadCorpusFeed(kCorpora / "feeds/partytime__pc20rss.xml");
  ASSERT_FALSE(chapters.episodes.empty());
  EXPECT_EQ(chapters.episodes[0].chaptersUrl.rfind("http://34.117.70.159/", 0), 0u) << chapters.episodes[0].chaptersUrl;
}

}  // namespace
}  // namespace harkwell
