// Downloads that count only once checked: the checksum list first, the file
// streamed, its SHA-256 compared, and nothing left behind after a mismatch, a
// missing list, too many redirects or a cancel.
#include <gtest/gtest.h>

#include <thread>

#include "net/net_fixture.h"
#include "sha256_hex.h"
#include "temporary_folder.h"
#include "update/verified_download.h"

namespace harkwell {
namespace {

using harkwell::testing::HttpRoute;

// The name the checksum lists are searched for; every request asks for this name, whatever its
// URL.
const std::string kFile = "harkwell-9.9.9-linux-x86_64.tar.gz";

class VerifiedDownload : public net::test::NetTest {
 protected:
  // The good list holds the payload's digest and kFile in the "digest  name" form, with two spaces
  // between them.
  void SetUp() override {
    payload_ = std::string(300000, 'p');
    payload_[1000] = 'q';
    server.Add("/file", HttpRoute().Body(payload_));
    server.Add("/SHA256SUMS", HttpRoute().Body(test::Sha256Of(payload_) + "  " + kFile + "\n"));
  }
  // Both URLs point at the loopback server. The target sits in this test's own folder, so each
  // test starts without a file there.
  VerifiedDownloadRequest Request(const std::string& filePath = "/file", const std::string& listPath = "/SHA256SUMS") {
    VerifiedDownloadRequest request;
    request.fileUrl = server.Url(filePath);
    request.checksumListUrl = server.Url(listPath);
    request.fileName = kFile;
    request.target = folder_.Path() / "download.tar";
    request.userAgent = "Harkwell/test";
    return request;
  }
  // A chain of `hops` redirects ending at the file.
  std::string Chain(int hops) {
    // The hop count is part of every name, so chains of different lengths in one test do not
    // collide: Chain(2) adds /hop2-0 → /hop2-1 → /file and returns /hop2-0.
    const std::string name = "/hop" + std::to_string(hops) + "-";
    for (int hop = 0; hop < hops; ++hop) {
      const std::string next = hop + 1 == hops ? "/file" : name + std::to_string(hop + 1);
      server.AddRedirect(name + std::to_string(hop), 302, server.Url(next));
    }
    return name + "0";
  }

  std::string payload_;
  test::TemporaryFolder folder_;
};

TEST_F(VerifiedDownload, AFileMatchingItsListedDigestIsKeptAndItsProgressReported) {
  VerifiedDownloadRequest request = Request();
  std::uint64_t lastReceived = 0;
  std::uint64_t lastTotal = 0;
  // The last call must report the full size both as received and as total.
  request.progress = [&](std::uint64_t received, std::uint64_t total) {
    lastReceived = received;
    lastTotal = total;
  };
  const VerifiedDownloadResult result = DownloadVerified(request);
  ASSERT_EQ(result.outcome, DownloadOutcome::kSucceeded) << result.detail;
  EXPECT_EQ(test::ReadBytes(request.target), payload_);
  EXPECT_EQ(lastReceived, payload_.size());
  EXPECT_EQ(lastTotal, payload_.size());
}

TEST_F(VerifiedDownload, WithoutAMatchingDigestNothingIsKept) {
  server.Add("/wrong-sums", HttpRoute().Body(test::Sha256Of("something else") + "  " + kFile + "\n"));
  server.Add("/other-name-sums", HttpRoute().Body(test::Sha256Of(payload_) + "  another-file.tar.gz\n"));
  server.Add("/empty-file", HttpRoute().Body(""));
  server.Add("/empty-sums", HttpRoute().Body(test::Sha256Of("") + "  " + kFile + "\n"));
  server.Add("/broken-file", HttpRoute().Body(payload_).CutAfter(1000));
  struct Case {
    const char* name;
    std::string file;
    std::string list;
    bool fileFetched;  // the file is never asked for without a usable list
  };
  const std::vector<Case> cases = {
      {"digest mismatch", "/file", "/wrong-sums", true},
      {"no line for the name", "/file", "/other-name-sums", false},
      {"no checksum list", "/file", "/missing-sums", false},
      {"empty file", "/empty-file", "/empty-sums", true},
      {"file cut short", "/broken-file", "/SHA256SUMS", true},
      {"file missing", "/missing-file", "/SHA256SUMS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts are taken before and after each case because /file is requested by several cases. A
    // difference of 0 shows that the file was never fetched when the list gave no usable digest.
    const std::size_t before = RequestsFor(c.file).size();
    const VerifiedDownloadResult result = DownloadVerified(Request(c.file, c.list));
    EXPECT_EQ(result.outcome, DownloadOutcome::kFailed);
    EXPECT_FALSE(result.detail.empty());
    // Every case writes to the same target path, so Request().target checks this case's leftovers.
    EXPECT_FALSE(std::filesystem::exists(Request().target));
    EXPECT_EQ(RequestsFor(c.file).size() - before, c.fileFetched ? 1u : 0u);
  }
  // An empty list URL fails as well, with no list to fetch at all.
  VerifiedDownloadRequest noList = Request();
  noList.checksumListUrl.clear();
  EXPECT_EQ(DownloadVerified(noList).outcome, DownloadOutcome::kFailed);
}

TEST_F(VerifiedDownload, FiveRedirectsAreFollowedASixthFails) {
  // Five hops succeed and six fail, so five redirects is the limit; the failed chain leaves no
  // target file.
  VerifiedDownloadRequest five = Request(Chain(5));
  EXPECT_EQ(DownloadVerified(five).outcome, DownloadOutcome::kSucceeded);
  VerifiedDownloadRequest six = Request(Chain(6));
  EXPECT_EQ(DownloadVerified(six).outcome, DownloadOutcome::kFailed);
  EXPECT_FALSE(std::filesystem::exists(six.target));
}

TEST_F(VerifiedDownload, CancelStopsTheTransferAndRemovesThePartialFile) {
  // 4096-byte chunks sent 50 ms apart keep the transfer running long enough for the cancel to
  // arrive in the middle of the file.
  server.Add("/slow", HttpRoute().Body(payload_).Chunks(4096, std::chrono::milliseconds(50)));
  std::atomic<bool> cancel = false;
  VerifiedDownloadRequest request = Request("/slow");
  // The flag is set from the progress callback as soon as any bytes arrive, so the download has to
  // notice it between chunks.
  request.cancel = &cancel;
  request.progress = [&](std::uint64_t received, std::uint64_t) {
    if (received > 0) cancel = true;
  };
  const VerifiedDownloadResult result = DownloadVerified(request);
  EXPECT_EQ(result.outcome, DownloadOutcome::kCancelled);
  EXPECT_FALSE(std::filesystem::exists(request.target));
}

}  // namespace
}  // namespace harkwell
