// The yt-dlp self-update against a loopback server standing in for the
// releases API and the download host: the tag decides, the new file goes to
// ".new" and is renamed over the copy only once its digest matches.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "net/net_fixture.h"
#include "sha256_hex.h"
#include "temporary_folder.h"
#include "update/ytdlp_update.h"

namespace harkwell {
namespace {

using harkwell::testing::HttpRoute;

// The path of the API's latest-release answer; its tag_name decides whether an update happens.
const std::string kLatest = "/repos/yt-dlp/yt-dlp/releases/latest";
// Download paths carry the tag that this answer names.
const std::string kRelease = "/yt-dlp/yt-dlp/releases/download/2025.01.15/";

class YtdlpUpdate : public net::test::NetTest {
 protected:
  void SetUp() override {
    // GitHub pretty-prints this answer: a space after every colon.
    server.Add(kLatest, HttpRoute().Body("{\n  \"url\": \"x\",\n  \"tag_name\": \"2025.01.15\",\n  \"assets\": []\n}\n"));
    // The default release's list holds the right digest for kNewBinary.
    ServeRelease(kNewBinary, test::Sha256Of(kNewBinary));
  }
  // The list puts a line for the zipapp first, so the update must pick the line for releaseFile
  // and not simply the first one. The digest parameter lets a test put a wrong value on that line.
  void ServeRelease(const std::string& binary, const std::string& digest) {
    // The web host answers with a redirect to its storage host, as github.com does.
    server.AddRedirect(kRelease + "yt-dlp_linux", 302, server.Url("/storage/yt-dlp_linux"));
    server.Add("/storage/yt-dlp_linux", HttpRoute().Body(binary));
    server.Add(kRelease + "SHA2-256SUMS",
               HttpRoute().Body(test::Sha256Of("zipapp") + "  yt-dlp\n" + digest + "  yt-dlp_linux\n"));
  }
  // Both bases point at the loopback server, which answers for the API as well as for the web
  // host. An empty stored version means that no tag is recorded.
  YtdlpUpdateRequest Request(const std::string& stored = "") const {
    YtdlpUpdateRequest request;
    request.apiBase = server.Url("");
    request.webBase = server.Url("");
    request.ownCopy = ownCopy_;
    request.storedVersion = stored;
    request.releaseFile = "yt-dlp_linux";
    request.userAgent = "Harkwell/test";
    return request;
  }
  // The ".new" file the update downloads into, beside the copy; every test expects it gone
  // afterwards.
  std::filesystem::path Fresh() const { return std::filesystem::path(ownCopy_.string() + ".new"); }

  const std::string kNewBinary = "#!/bin/sh\necho 2025.01.15\n";
  test::TemporaryFolder folder_;
  // Initialised from folder_, which is declared above it and so is built first. The data/Harkwell
  // folders are not made here, so the first test also shows the update creating them.
  std::filesystem::path ownCopy_ = folder_.Path() / "data" / "Harkwell" / "yt-dlp";
};

TEST_F(YtdlpUpdate, AMissingCopyIsDownloadedCheckedMadeExecutableAndRenamed) {
  const YtdlpUpdateResult result = UpdateOwnYtdlp(Request());
  ASSERT_TRUE(result.replaced) << result.detail;
  EXPECT_EQ(result.tag, "2025.01.15");
  EXPECT_EQ(test::ReadBytes(ownCopy_), kNewBinary);
  struct stat status{};
  ASSERT_EQ(::stat(ownCopy_.c_str(), &status), 0);
  // The renamed copy must be executable, with mode 0755.
  EXPECT_EQ(status.st_mode & 0777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(Fresh()));
}

TEST_F(YtdlpUpdate, TheRecordedTagDecidesWhileTheCopyExists) {
  std::filesystem::create_directories(ownCopy_.parent_path());
  test::WriteBytes(ownCopy_, "old");
  // With the same tag and a copy present nothing is fetched, not even the checksum list.
  const YtdlpUpdateResult current = UpdateOwnYtdlp(Request("2025.01.15"));
  EXPECT_FALSE(current.replaced);
  EXPECT_EQ(current.tag, "2025.01.15");
  EXPECT_EQ(test::ReadBytes(ownCopy_), "old");
  EXPECT_TRUE(RequestsFor(kRelease + "SHA2-256SUMS").empty());

  // An older recorded tag replaces the copy.
  EXPECT_TRUE(UpdateOwnYtdlp(Request("2024.12.01")).replaced);
  EXPECT_EQ(test::ReadBytes(ownCopy_), kNewBinary);

  std::filesystem::remove(ownCopy_);
  EXPECT_TRUE(UpdateOwnYtdlp(Request("2025.01.15")).replaced) << "a matching tag without a copy downloads again";
}

TEST_F(YtdlpUpdate, AMismatchOrAFailedDownloadKeepsTheOldCopy) {
  std::filesystem::create_directories(ownCopy_.parent_path());
  struct Case {
    const char* name;
    std::function<void()> serve;
  };
  const std::vector<Case> cases = {
      {"digest mismatch", [&] { ServeRelease(kNewBinary, test::Sha256Of("tampered")); }},
      {"no checksum list", [&] { server.Add(kRelease + "SHA2-256SUMS", HttpRoute().Status(404).Body("Not Found")); }},
      {"file cut short", [&] { server.Add("/storage/yt-dlp_linux", HttpRoute().Body(kNewBinary).CutAfter(5)); }},
      {"a fourth redirect", [&] {
         // Four redirects between the release link and the storage file fail, where the single
         // redirect SetUp serves succeeds.
         server.AddRedirect(kRelease + "yt-dlp_linux", 302, server.Url("/r1"));
         server.AddRedirect("/r1", 302, server.Url("/r2"));
         server.AddRedirect("/r2", 302, server.Url("/r3"));
         server.AddRedirect("/r3", 302, server.Url("/storage/yt-dlp_linux"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp serves the good release again before each case changes one route, so the cases do not
    // build on each other; the old copy is written afresh for each case as well.
    SetUp();
    c.serve();
    test::WriteBytes(ownCopy_, "old");
    const YtdlpUpdateResult result = UpdateOwnYtdlp(Request("2024.12.01"));
    EXPECT_FALSE(result.replaced);
    EXPECT_FALSE(result.detail.empty());
    EXPECT_EQ(test::ReadBytes(ownCopy_), "old");
    EXPECT_FALSE(std::filesystem::exists(Fresh()));
  }
}

TEST_F(YtdlpUpdate, AnAnswerWithoutAUsableTagChangesNothing) {
  // Each answer lacks a tag the update could use: there is none, one contains a slash that would
  // leave the release path, one comes with an error status, or the text is not JSON.
  const std::vector<std::pair<const char*, HttpRoute>> answers = {
      {"no tag", HttpRoute().Body(R"({"name":"x"})")},
      {"tag with a slash", HttpRoute().Body(R"({"tag_name":"../../evil"})")},
      {"error page", HttpRoute().Status(403).Body(R"({"message":"API rate limit exceeded"})")},
      {"not JSON", HttpRoute().Body("<html>")},
  };
  for (const auto& [name, answer] : answers) {
    SCOPED_TRACE(name);
    server.Add(kLatest, answer);
    EXPECT_FALSE(UpdateOwnYtdlp(Request()).replaced);
    EXPECT_FALSE(std::filesystem::exists(ownCopy_));
  }
  // None of these answers leads to a request for the checksum list.
  EXPECT_TRUE(RequestsFor(kRelease + "SHA2-256SUMS").empty());
}

TEST(YtdlpReleaseFile, TheStandaloneBuildWhereOneExistsElseTheZipapp) {
  // x86_64 and aarch64 have standalone builds; armv7l gets the zipapp.
  EXPECT_EQ(YtdlpReleaseFile("x86_64"), "yt-dlp_linux");
  EXPECT_EQ(YtdlpReleaseFile("aarch64"), "yt-dlp_linux_aarch64");
  EXPECT_EQ(YtdlpReleaseFile("armv7l"), "yt-dlp");
}

}  // namespace
}  // namespace harkwell
