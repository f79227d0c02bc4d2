// OPML import and export on the corpus of other apps' subscription lists,
// and the download names: no title can lead a file out of its folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "podcasts/download_names.h"
#include "podcasts/opml.h"
#include "settings/temp_folder.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::TempFolder;
using testing::WriteText;

const fs::path kOpmlCorpus = fs::path(HARKWELL_CORPORA_DIR) / "opml";

std::vector<std::string> TitlesOf(const std::vector<OpmlOutline>& outlines) {
  std::vector<std::string> titles;
  for (const OpmlOutline& outline : outlines) titles.push_back(outline.title);
  return titles;
}

TEST(Opml, ReadsOtherAppsExports) {
  const struct {
    const char* file;
    std::size_t feeds;
  } cases[] = {
      {"totem-pl-parser__feeds.opml", 7},         // a podcast app's real export
      {"node-opmlparser__top100.opml", 100},
      {"node-opmlparser__malformed.opml", 15},    // a garbled outline among them
      {"opml-rs__spec_samples__subscriptionList.opml", 13},
      {"opml-rs__samples__construction_2.opml", 4},  // feeds inside category outlines
      {"opml-rs__samples__valid_opml_with_everything.opml", 0},  // xmlUrl="Outline XML URL": no address
      {"opml-rs__spec_samples__states.opml", 0},     // outlines, but no feeds
      {"opml-rs__samples__invalid_opml_no_outlines.opml", 0},
      {"node-opmlparser__empty-head.opml", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadOpmlFile(kOpmlCorpus / c.file).size(), c.feeds) << c.file;

  const auto app = ReadOpmlFile(kOpmlCorpus / "totem-pl-parser__feeds.opml");
  EXPECT_EQ(app.front().title, "Economist Radio");
  EXPECT_EQ(app.front().url, "http://rss.acast.com/theeconomistallaudio");
  EXPECT_EQ(app[3].title, "Le Cours de l'histoire");
  EXPECT_THAT(TitlesOf(ReadOpmlFile(kOpmlCorpus / "opml-rs__samples__construction_2.opml")),
              ElementsAre("Rust Blog", "Inside Rust", "Mozilla Blog", "Mozilla Hacks"));
  const auto top = ReadOpmlFile(kOpmlCorpus / "node-opmlparser__top100.opml");
  EXPECT_NE(std::find_if(top.begin(), top.end(), [](const OpmlOutline& o) { return o.title == "NYT > Circuits"; }),
            top.end());
  const auto garbled = ReadOpmlFile(kOpmlCorpus / "node-opmlparser__malformed.opml");
  EXPECT_NE(std::find_if(garbled.begin(), garbled.end(),
                         [](const OpmlOutline& o) { return o.url == "http://feeds.feedburner.com/designwoop"; }),
            garbled.end());
}

TEST(Opml, AttributesAsAppsWriteThem) {
  const auto outlines = ParseOpml(R"x(<opml><body>
    <outline text="Tom & Jerry" xmlUrl="http://h/f?a=1&b=2"/>
    <outline title="Title only" xmlurl='http://h/lower'/>
    <outline text="" title="Empty text" XMLURL="http://h/upper"/>
    <outline text="Nameless feed" />
    <outline xmlUrl="http://h/no-title"/>
    <outline text="Subscribe link" xmlUrl="itpc://h/itpc"/>
    <outline text="Script" xmlUrl="javascript:alert(1)"/>
    <outline text="Caf&eacute; &amp; &#x1F600;" xmlUrl="https://h/q?x=1&amp;y=2"/>
    <outlines text="Not an outline" xmlUrl="http://h/other"/>
  </body></opml>)x");
  EXPECT_THAT(TitlesOf(outlines), ElementsAre("Tom & Jerry", "Title only", "Empty text", "", "Subscribe link",
                                              "Caf\xC3\xA9 & \xF0\x9F\x98\x80"));
  EXPECT_EQ(outlines[0].url, "http://h/f?a=1&b=2");
  EXPECT_EQ(outlines[4].url, "http://h/itpc");
  EXPECT_EQ(outlines[5].url, "https://h/q?x=1&y=2");
}

TEST(Opml, RefusesEmptyAndHugeFiles) {
  TempFolder folder;
  WriteText(folder / "empty.opml", "");
  EXPECT_TRUE(ReadOpmlFile(folder / "empty.opml").empty());
  EXPECT_TRUE(ReadOpmlFile(folder / "missing.opml").empty());
  std::string huge = "<opml><body><outline text=\"a\" xmlUrl=\"http://h/a\"/>";
  huge.resize(kOpmlFileLimitBytes + 1, ' ');
  WriteText(folder / "huge.opml", huge);
  EXPECT_TRUE(ReadOpmlFile(folder / "huge.opml").empty());
  huge.resize(kOpmlFileLimitBytes);
  WriteText(folder / "limit.opml", huge);
  EXPECT_EQ(ReadOpmlFile(folder / "limit.opml").size(), 1u);
}

TEST(Opml, ExportReadsBackTheSame) {
  const std::vector<PodcastSubscriptionRow> rows = {
      {1, "Tom's \"Show\" <Live> & more", "http://h/feed?a=1&b='2'", "", 0, 0},
      {2, "Caf\xC3\xA9 \xF0\x9F\x98\x80", "https://h/plain", "", 0, 0},
  };
  const std::string document = OpmlDocument(rows);
  EXPECT_EQ(document,
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n  <head>\n"
            "    <title>Harkwell Podcast Subscriptions</title>\n  </head>\n  <body>\n"
            "    <outline type=\"rss\" text=\"Tom&apos;s &quot;Show&quot; &lt;Live&gt; &amp; more\" "
            "xmlUrl=\"http://h/feed?a=1&amp;b='2'\"/>\n"
            "    <outline type=\"rss\" text=\"Caf\xC3\xA9 \xF0\x9F\x98\x80\" xmlUrl=\"https://h/plain\"/>\n"
            "  </body>\n</opml>\n");
  const auto back = ParseOpml(document);
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back[i].title, rows[i].name);
    EXPECT_EQ(back[i].url, rows[i].feed_url);
  }
  TempFolder folder;
  ASSERT_TRUE(WriteOpmlFile(folder / "podcasts.opml", rows));
  EXPECT_EQ(ReadOpmlFile(folder / "podcasts.opml").size(), 2u);
  EXPECT_FALSE(WriteOpmlFile(folder / "no" / "such" / "folder.opml", rows));
}

TEST(DownloadNames, SanitizedNames) {
  const struct {
    std::string title;
    std::string expected;
  } cases[] = {
      {"Episode 1: The \"Best\" <One>?", "Episode 1_ The _Best_ _One__"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"..", ""},
      {".hidden", "hidden"},
      {"trailing dots...  ", "trailing dots"},
      {"tab\tand\nnewline\x7F", "tabandnewline"},
      {"back\\slash|pipe*star", "back_slash_pipe_star"},
      {"Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizeFileName(c.title), c.expected) << c.title;
}

TEST(DownloadNames, ExtensionsFromThePathOnly) {
  const struct {
    std::string url;
    std::string expected;
  } cases[] = {
      {"https://h/a/episode.m4a?token=1.2", ".m4a"},
      {"https://h/a/episode", ".mp3"},
      {"https://h.example.com/", ".mp3"},              // a dot in the host is not an extension
      {"https://h.example.com", ".mp3"},
      {"https://h/file.tar.gz", ".gz"},
      {"https://h/file.verylong", ".mp3"},
      {"https://h/file.webm#t=10", ".webm"},
      {"https://h/file./", ".mp3"},
      {"https://h/file.m%34a", ".mp3"},
      {"https://h/dir.v2/file", ".mp3"},
      {"https://h/redirect.mp3/h2/x.ogg", ".ogg"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionFromUrl(c.url), c.expected) << c.url;
}

TEST(DownloadNames, LongNamesFitWithTheirPartFile) {
  std::string title;
  for (int i = 0; i < 200; ++i) title += "\xC3\xA9";  // 400 bytes
  const std::string name = FitFileName(SanitizeFileName(title), " (2)", ".mp3");
  EXPECT_LE(name.size() + kPartialSuffix.size(), 255u);
  EXPECT_TRUE(name.ends_with("\xC3\xA9 (2).mp3")) << name;
}

TEST(DownloadNames, PlansStayInsideTheFolder) {
  TempFolder folder;
  WriteText(folder / "Already here.mp3", "x");
  const std::vector<Episode> episodes = {
      {"Same", "", "http://h/1.mp3", "", ""},
      {"Same", "", "http://h/2.mp3", "", ""},
      {"Same", "", "http://h/3.m4a", "", ""},
      {"Already here", "", "http://h/4.mp3", "", ""},
      {"No URL", "", "", "", ""},
      {"../../../tmp/escape", "", "http://h/5", "", ""},
      {"...", "", "http://h/6.mp3", "", ""},
  };
  const DownloadPlan plan = PlanDownloads(episodes, folder.Path());
  std::vector<std::string> names;
  for (const DownloadEntry& entry : plan.entries) {
    names.push_back(entry.target.filename().string());
    EXPECT_EQ(entry.target.parent_path(), folder.Path());
    EXPECT_TRUE(IsInsideFolder(entry.target, folder.Path()));
  }
  EXPECT_THAT(names, ElementsAre("Same.mp3", "Same (2).mp3", "Same.m4a", "_.._.._tmp_escape.mp3", "episode.mp3"));
  EXPECT_EQ(plan.skipped, 2);
  EXPECT_FALSE(IsInsideFolder(folder.Path() / ".." / "x.mp3", folder.Path()));
  EXPECT_FALSE(IsInsideFolder(folder.Path(), folder.Path()));
}

TEST(DownloadNames, DownloadsFolderAndFeedFolders) {
  TempFolder home;
  const auto environment = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "HOME") return home.Path().string();
    return std::nullopt;
  };
  Settings settings;
  EXPECT_EQ(DownloadsFolder(settings, environment), home.Path() / "Downloads");
  fs::create_directories(home / ".config");
  WriteText(home / ".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  EXPECT_EQ(DownloadsFolder(settings, environment), home.Path() / "Fetched");
  settings.downloadsPath = "/srv/podcasts";
  EXPECT_EQ(DownloadsFolder(settings, environment), fs::path("/srv/podcasts"));
  EXPECT_EQ(DownloadsFolder(Settings{}, [](std::string_view) { return std::optional<std::string>(); }), fs::path());

  EXPECT_EQ(EpisodeFolder("/d", false, "Show"), fs::path("/d"));
  EXPECT_EQ(EpisodeFolder("/d", true, "Show: Live/Now"), fs::path("/d/Show_ Live_Now"));
  EXPECT_EQ(EpisodeFolder("/d", true, ".."), fs::path("/d"));
}

}  // namespace
}  // namespace harkwell
