// The files of a release this copy can use, the checksum lists that vouch for
// them, and what the dialogs say about them.
#include <gtest/gtest.h>

#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "update/asset_choice.h"
#include "update/checksum_list.h"
#include "update/update_texts.h"

namespace harkwell {
namespace {

std::vector<ReleaseAsset> Assets(const std::vector<std::string>& names) {
  std::vector<ReleaseAsset> assets;
  // Only the names matter for the choice. The example.invalid URLs are never opened.
  for (const std::string& name : names) assets.push_back({name, "https://example.invalid/" + name});
  return assets;
}

TEST(AssetChoice, TheArchiveForThisMachineElseTheFirstNeutralOneNeverAnotherSystem) {
  struct Case {
    const char* name;
    std::vector<std::string> assets;
    const char* machine;
    const char* archive;
    const char* package;
  };
  const std::vector<Case> cases = {
      {"this machine among others",
       {"harkwell-1.2-windows-x64.zip", "harkwell-1.2-macos.tar.gz", "harkwell-1.2-linux-aarch64.tar.gz",
        "harkwell-1.2-linux-x86_64.tar.gz", "harkwell_1.2_amd64.deb", "SHA256SUMS"},
       "x86_64", "harkwell-1.2-linux-x86_64.tar.gz", "harkwell_1.2_amd64.deb"},
      {"amd64 spelling, xz", {"Harkwell-1.2-Linux-AMD64.tar.xz"}, "x86_64", "Harkwell-1.2-Linux-AMD64.tar.xz", ""},
      {"arm64 spelling", {"harkwell-1.2-linux-x86_64.tar.gz", "harkwell-1.2-linux-arm64.tar.gz"}, "aarch64",
       "harkwell-1.2-linux-arm64.tar.gz", ""},
      {"the last match wins", {"harkwell-linux-x86_64.tar.gz", "harkwell-linux-x86_64-debug.tar.gz"}, "x86_64",
       "harkwell-linux-x86_64-debug.tar.gz", ""},
      {"neutral fallback, first one", {"harkwell-1.2.tar.gz", "harkwell-1.2-linux.tar.gz"}, "x86_64",
       "harkwell-1.2.tar.gz", ""},
      {"never another architecture", {"harkwell-1.2-linux-aarch64.tar.gz", "harkwell_1.2_arm64.deb"}, "x86_64", "", ""},
      {"never another system",
       {"harkwell-darwin.tar.gz", "harkwell-mac-universal.tar.gz", "harkwell-win32.tar.gz", "harkwell-linux-mac.tar.gz"},
       "x86_64", "", ""},
      {"zip and other files are not archives", {"harkwell-linux-x86_64.zip", "harkwell-linux-x86_64.tar.gz.sig"},
       "x86_64", "", ""},
      {"unknown machine takes a neutral archive", {"harkwell-linux-x86_64.tar.gz", "harkwell-linux.tar.gz"},
       "riscv64", "harkwell-linux.tar.gz", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AssetChoice choice = ChooseLinuxAssets(Assets(c.assets), c.machine);
    EXPECT_EQ(choice.archive.name, c.archive);
    EXPECT_EQ(choice.package.name, c.package);
  }
  // The checksum list is found by its name, apart from the machine.
  EXPECT_EQ(ChooseLinuxAssets(Assets({"SHA256SUMS"}), "x86_64").checksums.url, "https://example.invalid/SHA256SUMS");
}

TEST(ChecksumList, TheLineForExactlyThatName) {
  // The list mixes a CRLF line end, the binary-mode "*", a "./" prefix, a digest too short to
  // count, and one name listed twice with different digests.
  const std::string a(64, 'a');
  const std::string b(64, 'B');
  const std::string list = a + "  harkwell-1.2-linux-x86_64.tar.gz\r\n" + b + " *harkwell_1.2_amd64.deb\n" +
                           "short  other.tar.gz\n" + a + "  ./dotted.tar.gz\n" + a + "  twice\n" + b + "  twice";
  EXPECT_EQ(ListedSha256(list, "harkwell-1.2-linux-x86_64.tar.gz"), a);
  // The upper-case digest comes back in lower case.
  EXPECT_EQ(ListedSha256(list, "harkwell_1.2_amd64.deb"), std::string(64, 'b'));
  EXPECT_EQ(ListedSha256(list, "dotted.tar.gz"), a);
  // The name must match whole; a prefix of a listed name finds nothing.
  EXPECT_EQ(ListedSha256(list, "harkwell-1.2-linux-x86_64.tar"), std::nullopt);
  EXPECT_EQ(ListedSha256(list, "other.tar.gz"), std::nullopt);  // not a digest
  EXPECT_EQ(ListedSha256(list, "twice"), std::nullopt);         // contradicting lines
  EXPECT_EQ(ListedSha256("", "x"), std::nullopt);
}

class UpdateTexts : public ::testing::Test {
 protected:
  void SetUp() override { BuildCatalogue(); }
  // English is restored so the French switch in one test does not leak into the next.
  void TearDown() override { SetUiLanguage("en"); }
};

TEST_F(UpdateTexts, TheQuestionNamesBothVersionsAndWhatYesDoes) {
  UpdateInfo info;
  info.latestVersion = "9.9.9";
  info.latestCommit = "abcdef0123";
  const BuildIdentity built{"1.0.22", "5e0a9d3"};
  // The latest commit is shortened to 7 characters, "abcdef0". A portable copy is asked whether to
  // download and install.
  EXPECT_EQ(UpdateQuestion(built, info, CopyKind::kPortable),
            "A new version of Harkwell is available!\n\nCurrent version: 1.0.22 (5e0a9d3)\n"
            "Latest version: 9.9.9 (abcdef0)\n\nDo you want to download and install the update?");
  info.latestCommit.clear();
  const std::string installed = UpdateQuestion(built, info, CopyKind::kInstalled);
  // With no latest commit, no brackets follow the version. An installed copy is asked about
  // opening the release page instead.
  EXPECT_NE(installed.find("Latest version: 9.9.9\n\nThis copy of Harkwell was installed as a package"),
            std::string::npos);
  EXPECT_NE(installed.find("Do you want to open the release page?"), std::string::npos);
}

TEST_F(UpdateTexts, ProgressInMegabytesAndPercentInEitherLanguage) {
  EXPECT_EQ(DownloadProgressText(0, 0), "Preparing download...");
  // 1572864 bytes is 1.5 MB and 12582912 bytes is 12.0 MB. That is 12.5 % of the total, shown as
  // 12.
  EXPECT_EQ(DownloadProgressText(1572864, 12582912), "Downloading: 1.5 MB / 12.0 MB (12%)");
  // A total of 0 gives 0 % rather than a division by zero.
  EXPECT_EQ(DownloadProgressText(1048576, 0), "Downloading: 1.0 MB / 0.0 MB (0%)");
  EXPECT_EQ(DownloadPercent(5, 5), 100);
  SetUiLanguage("fr");
  // The French text uses "Mo" and puts a space before the "%".
  EXPECT_EQ(DownloadProgressText(1572864, 12582912), "Téléchargement : 1.5 Mo / 12.0 Mo (12 %)");
}

}  // namespace
}  // namespace harkwell
