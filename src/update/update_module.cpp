// The updates as a module.
#include "update/update_module.h"

#include <unistd.h>

#include <system_error>

#include "base/command_ids.h"
#include "base/ui_port.h"
#include "core/version.h"
#include "i18n/localize.h"
#include "settings/data_folder.h"
#include "settings/environment.h"
#include "settings/settings_store.h"
#include "settings/ytdlp_location.h"
#include "speech/speak.h"
#include "support/log.h"
#include "update/archive_unpack.h"
#include "update/asset_choice.h"
#include "update/update_texts.h"
#include "update/ytdlp_update.h"

namespace harkwell {
namespace {

// The downloaded archive's name in the work folder: the release's own name
// comes from outside and never becomes a path.
constexpr const char* kArchiveFile = "download.tar";

// Takes the running program's file name from /proc/self/exe, falling back to "harkwell" when the
// link cannot be read.
std::string ProgramFileName() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error || self.filename().empty() ? std::string("harkwell") : self.filename().string();
}

}  // namespace

// Gathers once everything the module needs about this program. When there is a log file, the swap
// log sits beside it as update.log.
UpdateSetup UpdateSetup::ForProgram(const std::filesystem::path& executableDirectory) {
  UpdateSetup setup;
  setup.identity = {Version(), Commit()};
  // Whether the copy counts as installed decides between opening the release page and downloading
  // an archive.
  setup.copy = IsInstalledCopy(executableDirectory) ? CopyKind::kInstalled : CopyKind::kPortable;
  setup.machine = MachineArchitecture();
  setup.programFolder = executableDirectory;
  setup.programName = ProgramFileName();
  setup.ytdlpOwnCopy = YtdlpOwnCopy(ProcessEnvironment());
  const std::filesystem::path log = LogFilePath();
  if (!log.empty()) setup.swapLog = log.parent_path() / "update.log";
  return setup;
}

UpdateModule::UpdateModule(ProgramServices& services, UpdateSetup setup)
    : services_(services), setup_(std::move(setup)) {}

// Joins every worker thread before the members they use are destroyed.
UpdateModule::~UpdateModule() { StopBackgroundWork(); }

std::vector<CommandRoute> UpdateModule::Commands() {
  // A check started from the menu is not silent and starts without delay.
  return {{command::kCheckForUpdates, command::kCheckForUpdates,
           [this](int, std::intptr_t) { StartCheck(false, 0); }}};
}

std::vector<MessageRoute> UpdateModule::Messages() {
  return {{message::kUpdateCheckDone, [this](std::intptr_t, std::intptr_t) { OnCheckDone(); }},
          {message::kUpdateDownloadDone, [this](std::intptr_t, std::intptr_t) { ApplyUpdate(); }}};
}

std::vector<StartStep> UpdateModule::StartSteps() {
  return {{StartStage::kAfterShown, [this] {
             ReportStartedAfterUpdate();
             // The automatic check waits setup_.checkDelayMs and stays silent about errors and
             // about being up to date.
             if (services_.settings.Values().checkForUpdates) StartCheck(true, setup_.checkDelayMs);
             StartYtdlpUpdate();
             return true;
           }}};
}

std::vector<StopStep> UpdateModule::StopSteps() {
  return {{StopStage::kTimers, [this] { StopBackgroundWork(); }}};
}

std::vector<int> UpdateModule::Dialogs() const { return {dialog::kUpdateProgress}; }

// ---- The check ----

void UpdateModule::StartCheck(bool silent, int delayMs) {
  // A second request while a check runs only merges the silence flag. Asking from the menu during
  // a silent start-up check makes that check's result shown.
  if (checkRunning_) {
    checkSilent_ = checkSilent_ && silent;
    return;
  }
  checkRunning_ = true;
  checkSilent_ = silent;
  const Settings& values = services_.settings.Values();
  // The addresses are copied now, so the worker thread never reads the settings.
  const UpdateServices addresses{values.updateApiBase, values.updateWebBase, values.updateRepository};
  RunInBackground([this, addresses, delayMs] {
    // The wait ends early, and the check is dropped, when the module is stopping.
    if (!Pause(delayMs)) return;
    // stopping_ doubles as the cancel flag of the request.
    UpdateInfo info = CheckLatestRelease(addresses, setup_.identity, setup_.copy, setup_.machine, &stopping_);
    {
      // The result is handed over under resultMutex_ and picked up on the UI thread through the
      // posted message.
      std::lock_guard lock(resultMutex_);
      checkResult_ = std::move(info);
    }
    services_.port.PostMessage(message::kUpdateCheckDone, 0, 0);
  });
}

void UpdateModule::OnCheckDone() {
  std::optional<UpdateInfo> info;
  {
    std::lock_guard lock(resultMutex_);
    // Takes the result out and leaves checkResult_ empty; a message with no result waiting does
    // nothing.
    info.swap(checkResult_);
  }
  if (!info) return;
  checkRunning_ = false;
  ShowUpdateResult(*info, checkSilent_);
}

void UpdateModule::ShowUpdateResult(const UpdateInfo& info, bool silent) {
  UiPort& port = services_.port;
  // Errors are shown only when the check was not silent; a silent check drops them.
  if (!info.error.empty()) {
    if (!silent) port.ShowMessage(Localize(info.error), Localize("Check for Updates"), MessageIcon::Error);
    return;
  }
  if (!info.updateAvailable) {
    if (silent) return;
    const std::string text = Localize("No updates available. You are running the latest version.");
    Speak(text, true);
    port.ShowMessage(text, Localize("Check for Updates"), MessageIcon::Information);
    return;
  }
  // No second download starts while one is running or a staged folder is waiting to be applied.
  if (download_ || stagedFolder_) return;  // an update is already under way
  Speak(Localize("Update available. ") + info.latestVersion, true);
  if (!port.AskYesNo(UpdateQuestion(setup_.identity, info, setup_.copy), Localize("Update Available"))) return;
  // An installed copy is updated by its package manager, so the user is only sent to the release
  // page.
  if (setup_.copy == CopyKind::kInstalled) {
    if (!port.OpenUrl(info.releasePage)) LogFormat("update", "the release page could not be opened");
    return;
  }
  StartDownload(info);
}

// ---- The download ----

void UpdateModule::StartDownload(const UpdateInfo& info) {
  // The work folder is created beside the program folder; if that fails, the update stops before
  // any download.
  const std::optional<std::filesystem::path> work = CreateWorkFolderBeside(setup_.programFolder);
  if (!work) {
    LogFormat("update", "no work folder beside %s", setup_.programFolder.c_str());
    services_.port.ShowMessage(Localize("Cannot update: the folder that holds Harkwell is not writable."),
                               Localize("Update Error"), MessageIcon::Error);
    return;
  }
  workFolder_ = *work;
  // download_ is shared with the thread and the progress dialog, and StopBackgroundWork sets its
  // cancel flag.
  download_ = std::make_shared<DownloadProgress>();
  std::shared_ptr<DownloadProgress> progress = download_;
  // The UI-thread callback holds only a weak reference to alive_ and calls OnDownloadFinished only
  // if that reference can still be locked.
  std::weak_ptr<bool> alive = alive_;
  RunInBackground([this, info, work = *work, progress, alive] {
    Finished finished = DownloadAndUnpack(info, work, *progress);
    // finished is set before the UI call, so the progress dialog can see the thread is done.
    progress->finished.store(true);
    services_.port.CallOnUiThread([this, alive, finished] {
      if (alive.lock()) OnDownloadFinished(finished);
    });
  });
  // The dialog follows `progress` and closes itself once the thread is done.
  services_.port.ShowDialog(dialog::kUpdateProgress);
}

UpdateModule::Finished UpdateModule::DownloadAndUnpack(const UpdateInfo& info, const std::filesystem::path& workFolder,
                                                       DownloadProgress& progress) const {
  VerifiedDownloadRequest request;
  request.fileUrl = info.assets.archive.url;
  request.checksumListUrl = info.assets.checksums.url;
  request.fileName = info.assets.archive.name;
  // The downloaded file always gets the fixed name kArchiveFile inside the work folder.
  request.target = workFolder / kArchiveFile;
  request.maxRedirects = 5;
  request.userAgent = UserAgentFor(setup_.identity);
  // Cancelling from the dialog stops the transfer through this flag.
  request.cancel = &progress.cancel;
  request.progress = [&progress](std::uint64_t received, std::uint64_t total) {
    progress.totalBytes.store(total);
    progress.receivedBytes.store(received);
  };
  const VerifiedDownloadResult downloaded = DownloadVerified(request);
  if (downloaded.outcome != DownloadOutcome::kSucceeded) {
    // Only real failures are logged; a cancelled download returns quietly.
    if (downloaded.outcome == DownloadOutcome::kFailed) {
      LogFormat("update", "download failed: %s", downloaded.detail.c_str());
    }
    return {downloaded.outcome, {}};
  }
  const std::filesystem::path destination = workFolder / "new";
  std::error_code error;
  // An error in creating the folder is not checked here; the unpack result decides.
  std::filesystem::create_directory(destination, error);
  const UnpackResult unpacked = UnpackProgramArchive(request.target, destination, setup_.programName);
  // The archive is deleted whether or not unpacking worked, and only the unpacked folder is kept.
  std::filesystem::remove(request.target, error);
  if (!unpacked.ok) {
    LogFormat("update", "archive refused: %s", unpacked.problem.c_str());
    return {DownloadOutcome::kFailed, {}};
  }
  // A cancel that arrives during unpacking still wins over a finished unpack.
  if (progress.cancel.load()) return {DownloadOutcome::kCancelled, {}};
  return {DownloadOutcome::kSucceeded, unpacked.programFolder};
}

void UpdateModule::OnDownloadFinished(const Finished& finished) {
  // Clearing download_ first lets a later check offer another download.
  download_.reset();
  switch (finished.outcome) {
    case DownloadOutcome::kSucceeded:
      stagedFolder_ = finished.newFolder;
      // Applying is posted as a message rather than done here, so ApplyUpdate runs from the
      // message loop.
      services_.port.PostMessage(message::kUpdateDownloadDone, 0, 0);
      return;
    case DownloadOutcome::kFailed:
      RemoveWorkFolder();
      services_.port.ShowMessage(Localize("Failed to download update."), Localize("Error"), MessageIcon::Error);
      return;
    case DownloadOutcome::kCancelled:
      RemoveWorkFolder();
      return;
  }
}

void UpdateModule::ApplyUpdate() {
  std::error_code error;
  // The staged folder must still exist as a directory; otherwise the user is told the download may
  // have failed.
  if (!stagedFolder_ || !std::filesystem::is_directory(*stagedFolder_, error)) {
    stagedFolder_.reset();
    services_.port.ShowMessage(Localize("Update file not found. The download may have failed."),
                               Localize("Update Error"), MessageIcon::Error);
    return;
  }
  const FolderSwap swap{::getpid(),        setup_.programFolder, *stagedFolder_, workFolder_,
                        setup_.programName, setup_.swapLog};
  // Cleared before the swap starts, so a repeated message cannot start it twice.
  stagedFolder_.reset();
  std::string problem;
  // On failure the work folder is removed. On success it is left in place for the swap and the
  // main window is closed.
  if (!setup_.startSwap(swap, problem)) {
    LogFormat("update", "the update script did not start: %s", problem.c_str());
    RemoveWorkFolder();
    services_.port.ShowMessage(Localize("Failed to launch update script."), Localize("Update Error"),
                               MessageIcon::Error);
    return;
  }
  LogFormat("update", "closing for the update from %s", workFolder_.c_str());
  services_.port.CloseMainWindow();
}

// Does nothing when no work folder is recorded; removal errors are ignored.
void UpdateModule::RemoveWorkFolder() {
  if (workFolder_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(workFolder_, error);
  workFolder_.clear();
}

// ---- yt-dlp ----

void UpdateModule::StartYtdlpUpdate() {
  // Only the program's own copy of yt-dlp is updated here.
  if (setup_.ytdlpOwnCopy.empty()) return;
  const Settings& values = services_.settings.Values();
  YtdlpUpdateRequest request;
  request.apiBase = values.updateApiBase;
  request.webBase = values.updateWebBase;
  request.ownCopy = setup_.ytdlpOwnCopy;
  request.storedVersion =
      services_.settings.Document().GetString("YouTube", "YtdlpVersion", "", kYtdlpVersionCharacters + 1);
  request.releaseFile = YtdlpReleaseFile(setup_.machine);
  request.userAgent = UserAgentFor(setup_.identity);
  request.cancel = &stopping_;
  std::weak_ptr<bool> alive = alive_;
  RunInBackground([this, request, alive] {
    // Waits setup_.ytdlpDelayMs first and gives up if the module is stopping.
    if (!Pause(setup_.ytdlpDelayMs)) return;
    const YtdlpUpdateResult result = UpdateOwnYtdlp(request);
    LogFormat("update", "yt-dlp: %s", result.detail.c_str());
    // Only a replaced copy is recorded, on the UI thread and only while alive_ can still be
    // locked.
    if (!result.replaced) return;
    services_.port.CallOnUiThread([this, alive, tag = result.tag] {
      if (alive.lock()) RecordYtdlp(tag);
    });
  });
}

// The copy is in place: the program uses it from now on, and the tag is
// written straight into the settings file.
void UpdateModule::RecordYtdlp(const std::string& tag) {
  // The in-memory path changes at once; the version goes to the settings file, and a failed save
  // is only logged.
  services_.settings.Values().ytdlpPath = setup_.ytdlpOwnCopy.string();
  IniFile& document = services_.settings.Document();
  document.SetString("YouTube", "YtdlpVersion", tag);
  if (!document.Save()) LogFormat("update", "YtdlpVersion could not be written");
}

// ---- Background threads ----

void UpdateModule::RunInBackground(std::function<void()> work) {
  std::lock_guard lock(threadsMutex_);
  // No new thread starts once stopping has begun, so none escapes the join in StopBackgroundWork.
  if (stopping_.load()) return;
  threads_.emplace_back(std::move(work));
}

bool UpdateModule::Pause(int delayMs) {
  std::unique_lock lock(threadsMutex_);
  // Waits on stopSignal_ under threadsMutex_, waking early when stopping_ turns true; a true
  // result means the caller may go on.
  stopSignal_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stopping_.load(); });
  return !stopping_.load();
}

void UpdateModule::StopBackgroundWork() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    // stopping_ is set under the same mutex Pause waits with, so a waiting thread cannot miss the
    // notify.
    stopping_.store(true);
    if (download_) download_->cancel.store(true);
    // Threads are joined only after the mutex is released, because workers take it in Pause and
    // RunInBackground.
    threads.swap(threads_);
  }
  stopSignal_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace harkwell
