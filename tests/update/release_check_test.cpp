// The release check against a loopback server standing in for the releases
// API: answers minified and pretty-printed, with escapes in the notes, the
// commit and version rules, the Linux asset choice, and every failure a user
// can meet (no connection, the rate limit, an error page, no Linux file).
#include <gtest/gtest.h>

#include "net/net_fixture.h"
#include "update/release_check.h"

namespace harkwell {
namespace {

// Every decision below compares against version 1.0.22 and commit 5e0a9d3.
const BuildIdentity kBuilt{"1.0.22", "5e0a9d3"};

// A release list as the API writes it, compact or pretty-printed (GitHub
// does both), with a notes body that escapes quotes and line ends.
std::string ReleaseList(const std::string& tag, const std::string& body, const std::vector<std::string>& assetNames,
                        bool pretty, const std::string& host = "http://127.0.0.1") {
  // Assets are joined by commas. Each URL is `host/download/name`, and the default host has no
  // port, so nothing here fetches it. The body goes into the JSON as it is, so callers write
  // escapes such as `\r\n` and `\"` as raw text.
  std::string assets;
  for (const std::string& name : assetNames) {
    if (!assets.empty()) assets += ",";
    assets += pretty ? "\n      {\n        \"name\": \"" + name + "\",\n        \"browser_download_url\": \"" + host +
                           "/download/" + name + "\"\n      }"
                     : R"({"name":")" + name + R"(","browser_download_url":")" + host + "/download/" + name + R"("})";
  }
  if (pretty) {
    // A second, older release follows the first one. The check has to decide from the first
    // release only.
    return "[\n  {\n    \"tag_name\": \"" + tag + "\",\n    \"body\": \"" + body + "\",\n    \"assets\": [" + assets +
           "\n    ]\n  },\n  {\n    \"tag_name\": \"v0.0.1\",\n    \"assets\": []\n  }\n]\n";
  }
  return R"([{"tag_name":")" + tag + R"(","body":")" + body + R"(","assets":[)" + assets + R"(]},{"tag_name":"old"}])";
}

const std::vector<std::string> kLinuxAssets = {"harkwell-9.9.9-linux-x86_64.tar.gz", "SHA256SUMS"};

class ReleaseCheck : public net::test::NetTest {
 protected:
  // Only the API base reaches the loopback server. The web base is used only to build the release
  // page.
  UpdateServices Services() const { return {"http://127.0.0.1:" + std::to_string(server.Port()), "http://web.test", "Brackenlee/Harkwell"}; }
  UpdateInfo Check(CopyKind copy = CopyKind::kPortable, const BuildIdentity& built = kBuilt) {
    // Every check runs for the "x86_64" machine.
    return CheckLatestRelease(Services(), built, copy, "x86_64", nullptr);
  }
  // The same path is served every time, so each case replaces the answer for one release.
  void Serve(harkwell::testing::HttpRoute route) { server.Add("/repos/Brackenlee/Harkwell/releases?per_page=1", std::move(route)); }
};

TEST_F(ReleaseCheck, MinifiedAndPrettyAnswersGiveTheSameDecision) {
  struct Case {
    const char* name;
    std::string tag;
    std::string body;
    bool available;
    std::string version;
    std::string commit;
  };
  const std::vector<Case> cases = {
      {"commit beginning with the built one", "v9.9.9", R"(Built from commit 5e0a9d3ffee\r\n**Version:** 9.9.9)", false,
       "9.9.9", "5e0a9d3ffee"},
      {"another commit", "v1.0.22", R"(Built from commit abcdef0 \"fast\")", true, "1.0.22", "abcdef0"},
      {"no commit: the version decides", "V1.0.22", R"(Nothing to say about \"commits\")", false, "1.0.22", ""},
      {"no commit, another version", "v9.9.9", "", true, "9.9.9", ""},
      {"version line wins over the tag", "release-7", R"(**Version:** 2.0.1\ncommit 123)", true, "2.0.1", "123"},
      {"a lower version is offered too", "v0.9", "", true, "0.9", ""},
  };
  for (const Case& c : cases) {
    for (const bool pretty : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pretty ? ", pretty" : ", minified"));
      Serve(harkwell::testing::HttpRoute().Body(ReleaseList(c.tag, c.body, kLinuxAssets, pretty)));
      const UpdateInfo info = Check();
      EXPECT_EQ(info.error, "");
      EXPECT_EQ(info.updateAvailable, c.available);
      EXPECT_EQ(info.latestVersion, c.version);
      EXPECT_EQ(info.latestCommit, c.commit);
      EXPECT_EQ(info.assets.archive.name, "harkwell-9.9.9-linux-x86_64.tar.gz");
      EXPECT_EQ(info.assets.checksums.url, "http://127.0.0.1/download/SHA256SUMS");
      EXPECT_EQ(info.releasePage, "http://web.test/Brackenlee/Harkwell/releases/tag/" + c.tag);
    }
  }
}

TEST_F(ReleaseCheck, TheRequestNamesTheProgramAndTheApiVersion) {
  Serve(harkwell::testing::HttpRoute().Body(ReleaseList("v1", "", kLinuxAssets, false)));
  Check();
  const auto requests = RequestsFor("/repos/Brackenlee/Harkwell/releases?per_page=1");
  ASSERT_EQ(requests.size(), 1u);
  // The User-Agent carries the built version, not the latest one.
  EXPECT_EQ(requests[0].Header("User-Agent"), "Harkwell/1.0.22");
  EXPECT_EQ(requests[0].Header("Accept"), "application/vnd.github+json");
}

TEST_F(ReleaseCheck, FailuresSayWhatHappened) {
  using harkwell::testing::HttpRoute;
  struct Case {
    const char* name;
    HttpRoute route;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"rate limit", HttpRoute().Status(403).Header("X-RateLimit-Remaining", "0").Body(R"({"message":"API rate limit exceeded"})"),
       kCheckRateLimited},
      {"secondary rate limit", HttpRoute().Status(429).Header("Retry-After", "60").Body("{}"), kCheckRateLimited},
      {"forbidden for another reason", HttpRoute().Status(403).Body(R"({"message":"Forbidden"})"), kCheckNoReleases},
      {"no such repository", HttpRoute().Status(404).Body(R"({"message":"Not Found"})"), kCheckNoReleases},
      {"empty list", HttpRoute().Body("[]"), kCheckNoReleases},
      {"not JSON", HttpRoute().Body("<html>proxy error</html>"), kCheckNoReleases},
      {"cut short", HttpRoute().Body(ReleaseList("v9", "", kLinuxAssets, true)).CutAfter(40), kCheckConnectError},
      {"empty answer", HttpRoute().Body(""), kCheckConnectError},
      {"only other systems",
       HttpRoute().Body(ReleaseList("v9", "", {"harkwell-windows-x64.zip", "harkwell-macos.tar.gz", "SHA256SUMS"}, false)),
       kCheckNoLinuxDownload},
      {"only another architecture",
       HttpRoute().Body(ReleaseList("v9", "", {"harkwell-9-linux-aarch64.tar.gz", "SHA256SUMS"}, false)),
       kCheckNoLinuxDownload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.route);
    const UpdateInfo info = Check();
    EXPECT_EQ(info.error, c.error);
    EXPECT_FALSE(info.updateAvailable);
  }
}

TEST_F(ReleaseCheck, NoServerMeansNoConnection) {
  UpdateServices services = Services();
  services.apiBase = "http://127.0.0.1:" + std::to_string(harkwell::testing::UnusedLoopbackPort());
  // Nothing listens on that port, so the check reports a connection error.
  EXPECT_EQ(CheckLatestRelease(services, kBuilt, CopyKind::kPortable, "x86_64", nullptr).error, kCheckConnectError);
  // A repository containing ".." still yields some error, and the releases path on the server is
  // never requested.
  services.repository = "Brackenlee/Harkwell/../../x";
  EXPECT_FALSE(CheckLatestRelease(services, kBuilt, CopyKind::kPortable, "x86_64", nullptr).error.empty());
  EXPECT_TRUE(RequestsFor("/repos/Brackenlee/Harkwell/releases?per_page=1").empty());
}

TEST_F(ReleaseCheck, AnInstalledCopyIsToldOfAReleaseThatOnlyHasAPackage) {
  // The release has only a .deb. An installed copy is told of it, but a portable copy has no
  // archive and gets `kCheckNoLinuxDownload`.
  Serve(harkwell::testing::HttpRoute().Body(ReleaseList("v9.9.9", "", {"harkwell_9.9.9_amd64.deb"}, false)));
  const UpdateInfo installed = Check(CopyKind::kInstalled);
  EXPECT_EQ(installed.error, "");
  EXPECT_TRUE(installed.updateAvailable);
  EXPECT_EQ(Check(CopyKind::kPortable).error, kCheckNoLinuxDownload);
}

TEST(UpdateDecision, OnlyEqualityCountsAndAnUnknownBuildCommitFallsBackToTheVersion) {
  struct Case {
    BuildIdentity built;
    ReleaseIdentity latest;
    bool available;
  };
  const std::vector<Case> cases = {
      {{"1.0", "5e0a9d3"}, {"2.0", "5e0a9d3aa"}, false},  // same commit: the tag does not matter
      {{"1.0", "5e0a9d3"}, {"1.0", "5e0a"}, true},        // a shorter commit differs
      {{"1.0", "5e0a9d3"}, {"1.0", ""}, false},
      {{"1.0", "5e0a9d3"}, {"0.9", ""}, true},            // lower, but different
      {{"1.0", "unknown"}, {"1.0", "abcdef0"}, false},    // no built commit: the version decides
      {{"1.0", "unknown"}, {"1.1", "abcdef0"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUpdateAvailable(c.built, c.latest), c.available) << c.latest.version << " " << c.latest.commit;
  }
}

}  // namespace
}  // namespace harkwell
