// The updates as a module: command 112 and the start-up check (3 s after the
// window shows, when CheckForUpdates is on), the answer (message 1224), the
// download with its progress dialog (995), the folder swap of a portable copy
// (message 1225), and the yt-dlp self-update 5 s after every start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/module.h"
#include "base/program_services.h"
#include "update/download_progress.h"
#include "update/folder_swap.h"
#include "update/release_check.h"
#include "update/verified_download.h"

namespace harkwell {

// What the updates need to know about this program; ForProgram() fills it
// from the running program, tests fill their own.
struct UpdateSetup {
  BuildIdentity identity;
  CopyKind copy = CopyKind::kPortable;
  std::string machine;                    // uname's architecture
  std::filesystem::path programFolder;    // the folder a portable copy replaces
  std::string programName = "harkwell";   // the file started in the new folder
  std::filesystem::path ytdlpOwnCopy;     // empty: no yt-dlp self-update
  std::filesystem::path swapLog;          // where the swap script notes what it did
  std::function<bool(const FolderSwap&, std::string& problem)> startSwap = StartFolderSwap;
  int checkDelayMs = 3000;
  int ytdlpDelayMs = 5000;

  static UpdateSetup ForProgram(const std::filesystem::path& executableDirectory);
};

class UpdateModule final : public Module {
 public:
  UpdateModule(ProgramServices& services, UpdateSetup setup);
  ~UpdateModule() override;

  std::string_view Name() const override { return "update"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<MessageRoute> Messages() override;
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;
  std::vector<int> Dialogs() const override;

  // The download the progress dialog shows; null when none runs. UI thread.
  std::shared_ptr<DownloadProgress> Progress() const { return download_; }

  // Command 112 (silent clear) and the start-up check (silent set), after
  // `delayMs`. A request while a check runs makes that check's answer shown.
  void StartCheck(bool silent, int delayMs);

 private:
  struct Finished {
    DownloadOutcome outcome = DownloadOutcome::kFailed;
    std::filesystem::path newFolder;
  };

  void OnCheckDone();
  void ShowUpdateResult(const UpdateInfo& info, bool silent);
  void StartDownload(const UpdateInfo& info);
  Finished DownloadAndUnpack(const UpdateInfo& info, const std::filesystem::path& workFolder,
                             DownloadProgress& progress) const;
  void OnDownloadFinished(const Finished& finished);
  void ApplyUpdate();
  void StartYtdlpUpdate();
  void RecordYtdlp(const std::string& tag);
  void RemoveWorkFolder();

  // Runs `work` on a thread of its own, joined at the stop.
  void RunInBackground(std::function<void()> work);
  // Waits `delayMs` unless the program is stopping; false once it stops.
  bool Pause(int delayMs);
  void StopBackgroundWork();

  ProgramServices& services_;
  UpdateSetup setup_;

  bool checkRunning_ = false;
  bool checkSilent_ = true;
  std::mutex resultMutex_;
  std::optional<UpdateInfo> checkResult_;  // guarded by resultMutex_

  std::shared_ptr<DownloadProgress> download_;
  std::filesystem::path workFolder_;
  std::optional<std::filesystem::path> stagedFolder_;  // unpacked, waiting for message 1225

  std::mutex threadsMutex_;
  std::condition_variable stopSignal_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace harkwell
