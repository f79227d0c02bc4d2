// Downloads to a file: the body streamed to disk with progress, error pages
// kept out of the file, truncated and cancelled transfers reported as such.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "net_fixture.h"

namespace harkwell::net::test {
namespace {

using harkwell::testing::HttpRoute;

using namespace std::chrono_literals;

class DownloadTest : public NetTest {
 protected:
  DownloadTest() {
    folder_ = std::filesystem::temp_directory_path() /
              ("harkwell-net-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  ~DownloadTest() override { std::filesystem::remove_all(folder_); }

  std::string Target() const { return (folder_ / "episode.mp3.part").string(); }
  static std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  static std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at < size; ++at) bytes[at] = static_cast<char>((at * 7 + at / 251) & 0xff);
    return bytes;
  }

  std::filesystem::path folder_;
};

TEST_F(DownloadTest, BodyIsStreamedToTheFileWithProgress) {
  const std::string episode = Pattern(256 * 1024);
  server.AddRedirect("/feed/episode", 301, "/cdn/episode.mp3");
  server.Add("/cdn/episode.mp3", HttpRoute().Header("Content-Type", "audio/mpeg").Body(episode).Chunks(32 * 1024, 30ms));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  HttpRequest request = Get("/feed/episode");
  request.maxBodyBytes = 0;
  request.progress = [&reports](std::uint64_t received, std::uint64_t total) { reports.emplace_back(received, total); };
  HttpResponse response = Download(request, Target());

  EXPECT_TRUE(response.Succeeded()) << response.detail;
  EXPECT_EQ(Contents(Target()), episode);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(response.bodyBytes, episode.size());
  EXPECT_EQ(response.contentLength, static_cast<std::int64_t>(episode.size()));
  EXPECT_EQ(response.contentType, "audio/mpeg");
  EXPECT_EQ(response.permanentUrl, server.Url("/cdn/episode.mp3"));
  ASSERT_GE(reports.size(), 2u);  // the body took about a quarter of a second
  for (std::size_t at = 1; at < reports.size(); ++at) EXPECT_GT(reports[at].first, reports[at - 1].first);
  for (const auto& [received, total] : reports) EXPECT_EQ(total, episode.size());
  EXPECT_EQ(reports.back().first, episode.size());
}

TEST_F(DownloadTest, OutcomesOtherThanACompleteBody) {
  server.Add("/truncated", HttpRoute().Body(Pattern(1000)).CutAfter(400));
  server.Add("/missing", HttpRoute().Status(404).Body("no such episode"));
  server.Add("/empty", HttpRoute().Body(""));
  const struct {
    const char* path;
    FailureKind failure;
    long status;
    std::int64_t contentLength;
    bool fileExists;
    std::string fileContents;
    std::string body;
  } cases[] = {
      {"/truncated", FailureKind::Incomplete, 200, 1000, true, Pattern(400), ""},
      {"/missing", FailureKind::None, 404, 15, false, "", "no such episode"},
      {"/empty", FailureKind::None, 200, 0, true, "", ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Target());
    HttpResponse response = Download(Get(c.path), Target());
    EXPECT_EQ(response.failure, c.failure) << c.path << ": " << response.detail;
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_EQ(response.contentLength, c.contentLength) << c.path;
    EXPECT_EQ(std::filesystem::exists(Target()), c.fileExists) << c.path;
    EXPECT_EQ(Contents(Target()), c.fileContents) << c.path;
    EXPECT_EQ(response.body, c.body) << c.path;
  }
}

TEST_F(DownloadTest, AnUnwritableTargetIsAFileFailure) {
  server.Add("/episode", HttpRoute().Body("audio"));
  HttpResponse response = Download(Get("/episode"), (folder_ / "no-such-folder" / "x.part").string());
  EXPECT_EQ(response.failure, FailureKind::FileWrite) << response.detail;
  EXPECT_NE(response.detail.find("No such file"), std::string::npos) << response.detail;
}

TEST_F(DownloadTest, CancelDuringTheBodyStopsAndKeepsWhatArrived) {
  server.Add("/slow", HttpRoute().Body(Pattern(100'000)).Chunks(1000, 50ms));
  std::atomic<bool> cancel = false;
  HttpRequest request = Get("/slow");
  request.totalTimeoutSeconds = 0;  // a long download: only the flag ends it early
  request.cancel = &cancel;
  request.progress = [&cancel](std::uint64_t received, std::uint64_t) {
    if (received >= 3000) cancel = true;  // as a Cancel button would
  };
  HttpResponse response = Download(request, Target());
  EXPECT_EQ(response.failure, FailureKind::Cancelled) << response.detail;
  EXPECT_GE(response.bodyBytes, 3000u);
  EXPECT_LT(response.bodyBytes, 100'000u);
  EXPECT_EQ(std::filesystem::file_size(Target()), response.bodyBytes);
}

}  // namespace
}  // namespace harkwell::net::test
