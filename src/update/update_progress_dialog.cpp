// The update's progress dialog (995): the shared progress window following
// the download the update module runs. Cancel (or Escape, or the close box)
// asks the download to stop; the window closes itself once the download
// thread has nothing more to do, whatever the outcome, and the module then
// reports it.
#include <wx/timer.h>

#include <memory>

#include "base/command_ids.h"
#include "base/module_set.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "dialog_parts/progress_dialog_wx.h"
#include "i18n/localize.h"
#include "update/download_progress.h"
#include "update/update_module.h"
#include "update/update_texts.h"

namespace harkwell {
namespace {

constexpr int kRefreshMs = 200;

// Reads the shared byte counts into the window a few times a second; it
// lives as long as the window.
class ProgressFollower : public wxEvtHandler {
 public:
  ProgressFollower(ProgressDialog* dialog, std::shared_ptr<DownloadProgress> progress)
      : dialog_(dialog), progress_(std::move(progress)), timer_(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh(); });
    timer_.Start(kRefreshMs);
  }
  ~ProgressFollower() override { timer_.Stop(); }
  ProgressFollower(const ProgressFollower&) = delete;
  ProgressFollower& operator=(const ProgressFollower&) = delete;

 private:
  void Refresh() {
    if (progress_->finished.load()) {
      timer_.Stop();
      dialog_->Destroy();
      return;
    }
    const std::uint64_t received = progress_->receivedBytes.load();
    const std::uint64_t total = progress_->totalBytes.load();
    dialog_->Update(total == 0 && received > 0 ? -1 : DownloadPercent(received, total),
                    DownloadProgressText(received, total));
  }

  ProgressDialog* dialog_;
  std::shared_ptr<DownloadProgress> progress_;
  wxTimer timer_;
};

void ShowUpdateProgress(wxWindow* parent, ModuleSet& modules) {
  auto* update = modules.Find<UpdateModule>();
  std::shared_ptr<DownloadProgress> progress = update != nullptr ? update->Progress() : nullptr;
  if (!progress || progress->finished.load()) return;
  auto* dialog = new ProgressDialog(parent, dialog::kUpdateProgress, Localize("Downloading Update"),
                                    DownloadProgressText(0, 0), [progress] { progress->cancel.store(true); });
  auto* follower = new ProgressFollower(dialog, progress);
  dialog->Bind(wxEVT_DESTROY, [dialog, follower](wxWindowDestroyEvent& event) {
    if (event.GetWindow() == dialog) delete follower;
    event.Skip();
  });
  dialog->Show();
}

const DialogRegistration kRegistration{dialog::kUpdateProgress, ShowUpdateProgress};

}  // namespace
}  // namespace harkwell
