// A whole update of a portable copy in a temporary folder, through the module
// with the commands and messages the program sends: command 112 against a
// loopback releases server, Yes to the question, the verified download, the
// unpacking beside the program folder and the detached script that swaps the
// folders and starts the new program. Hostile or unverifiable archives are
// refused with the folder untouched; a new program that fails to start puts
// the old one back.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "base/command_ids.h"
#include "base/module_set.h"
#include "base/player_control.h"
#include "i18n/catalogue.h"
#include "net/net_fixture.h"
#include "playlist/play_queue.h"
#include "settings/settings_store.h"
#include "sha256_hex.h"
#include "speech/announcement_queue.h"
#include "support_fakes/fake_ui_port.h"
#include "tar_builder.h"
#include "temporary_folder.h"
#include "update/update_module.h"
#include "support_fakes/idle_player_control.h"

extern char** environ;

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using harkwell::testing::HttpRoute;
using test::File;
using test::Folder;

const std::string kArchiveName = "harkwell-9.9.9-linux-x86_64.tar.gz";

struct NoSecrets : SecretStore {
  std::optional<std::string> Protect(std::string_view, std::string_view) override { return std::nullopt; }
  bool IsProtected(std::string_view) const override { return false; }
  std::optional<std::string> Unprotect(std::string_view) override { return std::nullopt; }
  void Forget(std::string_view) override {}
};

struct NoPlayer : testing::IdlePlayerControl {
  NowPlayingInfo NowPlaying() override { return {}; }
};

struct RecordedSpeech : SpeechOutput {
  void Say(std::string_view text, bool) override { said.emplace_back(text); }
  void Stop() override {}
  std::vector<std::string> said;
};

// A program that notes in its own folder that it ran and ends with
// `status`; one that works says it started, as the real one does once its
// window is up.
std::string FakeProgram(const std::string& marker, int status) {
  // The marker is written in the folder the script runs from (`dirname "$0"`), so `new-started` or
  // `old-started` shows which folder's program ran after the swap.
  std::string script = "#!/bin/sh\nhere=$(dirname \"$0\")\necho started > \"$here/" + marker + "\"\n";
  // Only a program that ends with status 0 touches the file named by HARKWELL_UPDATE_STARTED, and
  // only when that variable is set. `NewRelease(3)` therefore gives a new program that ends
  // without ever signalling a start.
  if (status == 0) script += "[ -n \"${HARKWELL_UPDATE_STARTED:-}\" ] && : > \"$HARKWELL_UPDATE_STARTED\"\n";
  return script + "exit " + std::to_string(status) + "\n";
}

// Bytes that do not compress, so a download takes as many pieces as its size says.
std::string Noise(std::size_t size) {
  // Each byte is the top 8 bits of a 32-bit linear congruential state that wraps modulo 2^32. The
  // fixed seed gives the same bytes on every run, so the archive and its digest are reproducible.
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::vector<test::TarEntry> NewRelease(int status = 0) {
  return {Folder("harkwell-9.9.9/"), File("harkwell-9.9.9/harkwell", FakeProgram("new-started", status), 0755),
          File("harkwell-9.9.9/harkwell-program.so", "new program"),
          File("harkwell-9.9.9/docs/readme.txt", "new readme")};
}

// Polls every 20 ms. After the deadline it checks once more, so a condition that became true
// during the last sleep still passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

class PortableUpdate : public net::test::NetTest {
 protected:
  void SetUp() override {
    BuildCatalogue();
    // Quotes, blanks, "$", a back quote and non-ASCII letters: nothing of it
    // may ever be read as shell text.
    parent_ = root_.Path() / "Dossier d'essai \"é\" $HOME `true`";
    // `EntriesBesideTheProgram` counts what is in `parent_`, so any staging, download or backup
    // folder left beside `app_` shows up.
    app_ = parent_ / "Harkwell App";
    fs::create_directories(app_ / "notes");
    fs::create_directories(app_ / "docs");
    test::WriteBytes(app_ / "harkwell", FakeProgram("old-started", 0));
    // The old program has to stay executable, because a rolled-back swap runs it again.
    fs::permissions(app_ / "harkwell", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    test::WriteBytes(app_ / "harkwell-program.so", "old program");
    test::WriteBytes(app_ / "Harkwell.ini", "[Playback]\nVolume=55\n");
    test::WriteBytes(app_ / "harkwell.db", "database");
    test::WriteBytes(app_ / "notes" / "mine.txt", "my notes");
    test::WriteBytes(app_ / "docs" / "readme.txt", "old readme");
    // Snapshot of every relative path and its bytes. Refused, cancelled and rolled-back updates
    // must leave exactly this.
    before_ = Listing(app_);

    // The load context's lookup answers no value for any name it is asked.
    store_ = std::make_unique<SettingsStore>(root_.Path() / "settings.ini", std::make_unique<NoSecrets>(),
                                             SettingsLoadContext{root_.Path(), [](std::string_view) {
                                                                   return std::optional<std::string>();
                                                                 }});
    Settings& values = store_->Values();
    // `Url("")` is the loopback server's root. The web base is never contacted; it only shows up
    // in the release page URL that the installed-copy test expects.
    values.updateApiBase = server.Url("");
    values.updateWebBase = "http://web.test";
    values.updateRepository = "Brackenlee/Harkwell";
    services_ = std::make_unique<ProgramServices>(
        ProgramServices{port_, *store_, queue_, player_, modules_, app_});
    // Attached and enabled so that announcements reach `output_`, where `Said()` reads them.
    speech_.AttachPort(&port_);
    speech_.Enable();
  }

  void TearDown() override {
    // The module goes first, before the speech queue shuts down. Every reaper must be joined,
    // because destroying a joinable `std::thread` calls `std::terminate`.
    module_.reset();
    speech_.Shutdown();
    for (std::thread& reaper : reapers_) reaper.join();
  }

  // Each call builds a fresh module and replaces the previous one. The built version 1.0.22
  // differs from the published 9.9.9, and the release body names no commit, so the check finds an
  // update.
  UpdateModule& Module(CopyKind copy = CopyKind::kPortable) {
    UpdateSetup setup;
    setup.identity = {"1.0.22", "5e0a9d3"};
    setup.copy = copy;
    setup.machine = "x86_64";
    setup.programFolder = app_;
    // The log lies outside `app_`, so it outlives the swap and can be printed when a wait fails.
    setup.swapLog = root_.Path() / "update.log";
    // The script waits for the program to end: here a child that ends soon.
    setup.startSwap = [this](FolderSwap swap, std::string& problem) {
      // Writable arrays, because `posix_spawnp` takes `argv` as `char* const*`. The "sleep"
      // program is looked up on PATH.
      char sleep[] = "sleep";
      char time[] = "0.3";
      char* argv[] = {sleep, time, nullptr};
      pid_t child = 0;
      if (::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ) != 0) return false;
      // Waiting for the child reaps it so it does not stay a zombie. `TearDown` joins these
      // threads.
      reapers_.emplace_back([child] { ::waitpid(child, nullptr, 0); });
      // The swap treats this child as the running program and waits for it to end before moving
      // folders.
      swap.programPid = child;
      return StartFolderSwap(swap, problem);
    };
    module_ = std::make_unique<UpdateModule>(*services_, std::move(setup));
    return *module_;
  }

  void PublishRelease(const std::string& archive, const std::string& sums) {
    const std::string base = server.Url("/download/");
    // The list holds one release with a Windows zip, the Linux archive and SHA256SUMS. Their
    // download URLs point back at `/download/` on the same server.
    server.Add("/repos/Brackenlee/Harkwell/releases?per_page=1",
               HttpRoute().Body(R"([{"tag_name":"v9.9.9","body":"**Version:** 9.9.9","assets":[)"
                                R"({"name":"harkwell-9.9.9-windows-x64.zip","browser_download_url":")" + base + R"(windows.zip"},)"
                                R"({"name":")" + kArchiveName + R"(","browser_download_url":")" + base + kArchiveName + R"("},)"
                                R"({"name":"SHA256SUMS","browser_download_url":")" + base + R"(SHA256SUMS"}]}])"));
    server.Add("/download/" + kArchiveName, HttpRoute().Body(archive));
    server.Add("/download/SHA256SUMS", HttpRoute().Body(sums));
  }
  void PublishRelease(const std::vector<test::TarEntry>& entries) {
    const std::string archive = test::Gzipped(test::TarBytes(entries));
    PublishRelease(archive, test::Sha256Of(archive) + "  " + kArchiveName + "\n");
  }

  void Deliver(int message) {
    // Runs the handler of every route for that message with zero parameters, as the window would
    // when a posted message arrives. The fake port only records the ids that were posted.
    for (MessageRoute& route : module_->Messages()) {
      if (route.message == message) route.handle(0, 0);
    }
  }
  std::size_t Posted(int message) {
    // Counts every posting of `message` since the fixture started; the count is never reset.
    const std::vector<int> ids = port_.Messages();
    return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), message));
  }
  // Command 112, Yes to the question, and the download to its end.
  void CheckAndAccept() {
    // The count is taken before the command, because in the refused-archive test each case posts
    // one more check answer.
    const std::size_t answered = Posted(message::kUpdateCheckDone);
    for (CommandRoute& route : module_->Commands()) route.handle(command::kCheckForUpdates, 0);
    ASSERT_TRUE(WaitUntil([&] { return Posted(message::kUpdateCheckDone) == answered + 1; }));
    Deliver(message::kUpdateCheckDone);
    ASSERT_TRUE(WaitUntil([&] {
      // Running queued tasks carries out the work the download hands back to the UI side.
      // `Progress()` turns null once the download has ended in any way.
      port_.RunQueuedTasks();
      return module_->Progress() == nullptr;
    }));
  }
  std::vector<std::string> Said() {
    // The queue is drained first so that pending announcements have been spoken into `output_`.
    speech_.Drain();
    return output_.said;
  }
  static std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // Folders and other non-regular entries map to "". Two equal maps therefore mean the same
      // tree holding the same bytes.
      files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? test::ReadBytes(entry.path()) : "";
    }
    return files;
  }
  std::size_t EntriesBesideTheProgram() const {
    // Starts at 1, only the "Harkwell App" folder. It must come back to 1 after every update
    // attempt.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(parent_), fs::directory_iterator()));
  }

  // Members are destroyed in reverse order. So `module_` goes before `services_`, `store_`,
  // `speech_` and `port_`, and the temporary folder is removed last. `speech_` follows `output_`
  // because it holds a reference to it.
  test::TemporaryFolder root_{"harkwell-portable-update"};
  fs::path parent_;
  fs::path app_;
  std::map<std::string, std::string> before_;
  harkwell::testing::FakeUiPort port_;
  RecordedSpeech output_;
  AnnouncementQueue speech_{output_};
  std::unique_ptr<SettingsStore> store_;
  PlayQueue queue_;
  NoPlayer player_;
  ModuleSet modules_;
  std::unique_ptr<ProgramServices> services_;
  std::unique_ptr<UpdateModule> module_;
  std::vector<std::thread> reapers_;
};

TEST_F(PortableUpdate, TheNewReleaseReplacesTheFolderKeepsTheUsersFilesAndStarts) {
  PublishRelease(NewRelease());
  Module();
  CheckAndAccept();
  const std::vector<std::string> said = Said();
  EXPECT_NE(std::find(said.begin(), said.end(), "Update available. 9.9.9"), said.end());
  // The only dialog opened is the progress one, and no message box is shown.
  EXPECT_EQ(port_.dialogs, std::vector<int>{dialog::kUpdateProgress});
  EXPECT_TRUE(port_.shown.empty());
  ASSERT_EQ(Posted(message::kUpdateDownloadDone), 1u);
  // Delivering the download-done message asks the window to close, once.
  Deliver(message::kUpdateDownloadDone);
  EXPECT_EQ(port_.closeRequests, 1);

  // Waits for the new program's marker and for `parent_` to hold only the program folder again. On
  // failure the swap log is printed.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(app_ / "new-started") && EntriesBesideTheProgram() == 1; }))
      << test::ReadBytes(root_.Path() / "update.log");
  EXPECT_EQ(test::ReadBytes(app_ / "harkwell-program.so"), "new program");
  EXPECT_EQ(test::ReadBytes(app_ / "docs" / "readme.txt"), "new readme");
  // These files are not in the archive, so they must be carried over unchanged.
  EXPECT_EQ(test::ReadBytes(app_ / "Harkwell.ini"), "[Playback]\nVolume=55\n");
  EXPECT_EQ(test::ReadBytes(app_ / "harkwell.db"), "database");
  EXPECT_EQ(test::ReadBytes(app_ / "notes" / "mine.txt"), "my notes");
  EXPECT_FALSE(fs::exists(app_ / "old-started"));
  EXPECT_NE(test::ReadBytes(root_.Path() / "update.log").find("updated"), std::string::npos);
}

TEST_F(PortableUpdate, ANewProgramThatFailsToStartPutsTheOldFolderBack) {
  // The new program ends with status 3 and never signals a start.
  PublishRelease(NewRelease(3));
  Module();
  CheckAndAccept();
  ASSERT_EQ(Posted(message::kUpdateDownloadDone), 1u);
  Deliver(message::kUpdateDownloadDone);
  // The old program writing `old-started` in `app_` shows the old folder is back in place and was
  // started again.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(app_ / "old-started") && EntriesBesideTheProgram() == 1; }))
      << test::ReadBytes(root_.Path() / "update.log");
  // Removing the marker leaves the tree to compare against `before_`.
  fs::remove(app_ / "old-started");
  EXPECT_EQ(Listing(app_), before_);
  EXPECT_NE(test::ReadBytes(root_.Path() / "update.log").find("status 3"), std::string::npos);
}

TEST_F(PortableUpdate, AnArchiveThatCannotBeTrustedIsRefusedAndTheFolderStaysAsItWas) {
  const std::string good = test::Gzipped(test::TarBytes(NewRelease()));
  // Appends the extra entries to a valid release, so everything else in the archive is acceptable.
  const auto hostile = [&](std::vector<test::TarEntry> extra) {
    std::vector<test::TarEntry> entries = NewRelease();
    entries.insert(entries.end(), extra.begin(), extra.end());
    return test::Gzipped(test::TarBytes(entries));
  };
  struct Case {
    const char* name;
    std::string archive;
    std::optional<std::string> sums;  // nothing: the archive's own digest
  };
  const std::vector<Case> cases = {
      {"climbing out", hostile({File("../evil", "x")}), std::nullopt},
      {"absolute path", hostile({File(root_.Path().string() + "/evil", "x")}), std::nullopt},
      {"link to the root", hostile({test::Symlink("harkwell-9.9.9/root", "/")}), std::nullopt},
      {"digest mismatch", good, test::Sha256Of("other") + "  " + kArchiveName + "\n"},
      {"no line for the archive", good, test::Sha256Of(good) + "  harkwell-9.9.9-linux-aarch64.tar.gz\n"},
      {"no checksum list", good, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message boxes are cleared for each case. Download-done postings are never cleared, so
    // they must stay at zero across all cases.
    port_.shown.clear();
    // Cases with no sums get the correct line for their own archive. Each of those cases then
    // fails only for its hostile entries.
    PublishRelease(c.archive, c.sums.value_or(test::Sha256Of(c.archive) + "  " + kArchiveName + "\n"));
    if (c.sums && c.sums->empty()) server.Add("/download/SHA256SUMS", HttpRoute().Status(404).Body("Not Found"));
    // A new module for each case, so no state carries over from the case before.
    Module();
    CheckAndAccept();
    ASSERT_EQ(port_.shown.size(), 1u);
    EXPECT_EQ(port_.shown[0].text, "Failed to download update.");
    EXPECT_EQ(Posted(message::kUpdateDownloadDone), 0u);
    EXPECT_EQ(Listing(app_), before_);
    EXPECT_EQ(EntriesBesideTheProgram(), 1u);
    EXPECT_FALSE(fs::exists(root_.Path() / "evil"));
  }
}

TEST_F(PortableUpdate, CancelEndsTheDownloadWithNothingAppliedOrShown) {
  std::vector<test::TarEntry> entries = NewRelease();
  // 200000 noise bytes barely compress. In 2048-byte chunks every 50 ms that is about 98 chunks,
  // roughly 4.9 s, so the cancel arrives in the middle of the transfer.
  entries.push_back(File("harkwell-9.9.9/harkwell-media.so", Noise(200000)));
  const std::string archive = test::Gzipped(test::TarBytes(entries));
  PublishRelease(archive, test::Sha256Of(archive) + "  " + kArchiveName + "\n");
  // The archive route is added again, this time with a chunked body.
  server.Add("/download/" + kArchiveName, HttpRoute().Body(archive).Chunks(2048, std::chrono::milliseconds(50)));
  Module();
  for (CommandRoute& route : module_->Commands()) route.handle(command::kCheckForUpdates, 0);
  ASSERT_TRUE(WaitUntil([&] { return Posted(message::kUpdateCheckDone) == 1; }));
  Deliver(message::kUpdateCheckDone);
  // Kept as a shared pointer so the test can still reach it after the module lets it go.
  const std::shared_ptr<DownloadProgress> progress = module_->Progress();
  ASSERT_NE(progress, nullptr);
  // Waits for the first bytes, so the cancel hits a transfer that has already begun.
  ASSERT_TRUE(WaitUntil([&] { return progress->receivedBytes.load() > 0; }));
  progress->cancel = true;  // what the dialog's Cancel does
  ASSERT_TRUE(WaitUntil([&] {
    port_.RunQueuedTasks();
    return module_->Progress() == nullptr;
  }));
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(Posted(message::kUpdateDownloadDone), 0u);
  EXPECT_EQ(Listing(app_), before_);
  EXPECT_EQ(EntriesBesideTheProgram(), 1u);
}

TEST_F(PortableUpdate, AnInstalledCopyOffersTheReleasePageAndNeverDownloads) {
  PublishRelease(NewRelease());
  Module(CopyKind::kInstalled);
  for (CommandRoute& route : module_->Commands()) route.handle(command::kCheckForUpdates, 0);
  ASSERT_TRUE(WaitUntil([&] { return Posted(message::kUpdateCheckDone) == 1; }));
  Deliver(message::kUpdateCheckDone);
  // The release page is the web base, then the repository, then "/releases/tag/", then the tag.
  EXPECT_EQ(port_.openedUrls, std::vector<std::string>{"http://web.test/Brackenlee/Harkwell/releases/tag/v9.9.9"});
  EXPECT_TRUE(port_.dialogs.empty());
  EXPECT_EQ(module_->Progress(), nullptr);
  // The archive was never requested from the server.
  EXPECT_TRUE(RequestsFor("/download/" + kArchiveName).empty());
}

TEST_F(PortableUpdate, TheStartUpCheckStaysSilentUnlessThereIsAnUpdate) {
  server.Add("/repos/Brackenlee/Harkwell/releases?per_page=1", HttpRoute().Status(500).Body("oops"));
  Module();
  // This call stands for the start-up check that the test's name describes. The 500 answer is its
  // failure.
  module_->StartCheck(true, 0);
  ASSERT_TRUE(WaitUntil([&] { return Posted(message::kUpdateCheckDone) == 1; }));
  Deliver(message::kUpdateCheckDone);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_TRUE(Said().empty());
  // The same failure asked for by the user is shown.
  for (CommandRoute& route : module_->Commands()) route.handle(command::kCheckForUpdates, 0);
  // The count goes to 2 because the start-up check already posted once.
  ASSERT_TRUE(WaitUntil([&] { return Posted(message::kUpdateCheckDone) == 2; }));
  Deliver(message::kUpdateCheckDone);
  ASSERT_EQ(port_.shown.size(), 1u);
  // A 500 answer is reported to the user as "No releases found." under the command's caption.
  EXPECT_EQ(port_.shown[0].text, "No releases found.");
  EXPECT_EQ(port_.shown[0].caption, "Check for Updates");
}

}  // namespace
}  // namespace harkwell
