// The Podcasts dialog opened over 1,000 subscriptions, from the command to
// the first idle moment with the dialog on screen (its lists filled, the
// window mapped), beside a bare dialog with a list box of the same 1,000
// names, and with one name, opened the same way. Budget: under 100 ms. Run under an X server
// (run_dialog_benchmark.sh starts Xvfb).
#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "db/library_database.h"
#include "i18n/catalogue.h"
#include "podcasts/download_manager.h"
#include "podcasts/podcasts_controller.h"
#include "podcasts/podcasts_dialog.h"
#include "settings/settings.h"
#include "support_fakes/fake_ui_port.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
// One row is added to the database per subscription, and the dialog and the reference lists are
// filled from those rows.
constexpr int kSubscriptions = 1000;
// With 11 runs the median is the sixth smallest of each series.
constexpr int kRuns = 11;

// A player that does nothing, always reports stopped and returns empty now-playing info, so the
// controller can be built without any audio.
class IdlePlayer : public PlayerControl {
 public:
  void ReplaceQueue(std::vector<std::string>, int) override {}
  void PlayEntry(int, bool) override {}
  void SeekTo(double) override {}
  double PositionSeconds() override { return 0; }
  PlaybackStatus Status() override { return PlaybackStatus::kStopped; }
  NowPlayingInfo NowPlaying() override { return {}; }
  void SetChaptersFor(std::string, std::vector<ChapterMark>) override {}
};

// Sorts a copy and takes the element at size / 2, which is the exact middle for odd counts such as
// kRuns.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class BenchmarkApp : public wxApp {
 public:
  // Order matters: the database is opened before the subscriptions are added, and the download
  // manager is built before the controller that receives *downloads_. Run is deferred with
  // CallAfter so it starts only once the event loop is running, which ShowModal and idle events
  // need.
  bool OnInit() override {
    BuildCatalogue();
    // The folder name carries the process id, so concurrent runs get separate databases.
    folder_ = fs::temp_directory_path() / ("harkwell-dialog-bench-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    if (!OpenDatabase(folder_)) return false;
    for (int i = 0; i < kSubscriptions; ++i) {
      AddPodcastSubscription("Show number " + std::to_string(i) + " \xE2\x80\x93 talk & music",
                             "https://feeds.example.com/" + std::to_string(i), "");
    }
    downloads_ = std::make_unique<DownloadManager>(DownloadHost{{}, {}, [](std::string_view, bool) {}});
    controller_ = std::make_unique<PodcastsController>(
        PodcastsServices{port_, player_, settings_, *downloads_, {}, [](std::string_view, bool) {}});
    frame_ = new wxFrame(nullptr, wxID_ANY, "Benchmark", wxDefaultPosition, wxSize(400, 200));
    frame_->Show();
    // Idle events are what end each measurement; see OnIdle.
    Bind(wxEVT_IDLE, &BenchmarkApp::OnIdle, this);
    CallAfter([this] { Run(); });
    return true;
  }

  // The controller is destroyed before the database is closed. remove_all takes an error_code, so
  // a failed cleanup does not throw.
  int OnExit() override {
    controller_.reset();
    CloseDatabase();
    std::error_code error;
    fs::remove_all(folder_, error);
    return 0;
  }

 private:
  // The first idle moment with a dialog on screen ends the measurement and
  // closes that dialog.
  void OnIdle(wxIdleEvent& event) {
    // Skip lets any other idle handlers still run.
    event.Skip();
    if (!measuring_) return;
    // The frame is passed over because the dynamic_cast to wxDialog fails for it. Only a dialog
    // that is modal and actually on screen ends the timing.
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(window);
      if (dialog == nullptr || !dialog->IsShownOnScreen() || !dialog->IsModal()) continue;
      elapsedMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
      measuring_ = false;
      // EndModal makes ShowModal return, so the `open` callable passed to Time returns.
      dialog->EndModal(wxID_CANCEL);
      return;
    }
  }

  // Works only because `open` blocks inside ShowModal until OnIdle ends the dialog, and OnIdle
  // writes elapsedMs_ before that happens. start_ is taken just before `open`, so building and
  // filling the dialog both count.
  double Time(const std::function<void()>& open) {
    measuring_ = true;
    start_ = std::chrono::steady_clock::now();
    open();
    return elapsedMs_;
  }

  // With allNames false, the loop stops after the first row, so the list box holds one name.
  // SetSelection(0) needs at least one row.
  void OpenReference(bool allNames) {
    wxDialog dialog(frame_, wxID_ANY, "Reference", wxDefaultPosition, wxSize(600, 400));
    auto* list = new wxListBox(&dialog, wxID_ANY);
    wxArrayString names;
    for (const auto& row : ListPodcastSubscriptions()) {
      names.Add(wxString::FromUTF8(row.name));
      if (!allNames) break;
    }
    list->Set(names);
    list->SetSelection(0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND);
    dialog.SetSizer(sizer);
    dialog.ShowModal();
  }

  // The three kinds of dialog alternate within each run, so load on the machine slows all of them
  // alike.
  void Run() {
    std::vector<double> dialogMs;
    std::vector<double> referenceMs;
    std::vector<double> oneNameMs;
    for (int run = 0; run < kRuns; ++run) {
      dialogMs.push_back(Time([this] { ShowPodcastsDialog(frame_, *controller_); }));
      referenceMs.push_back(Time([this] { OpenReference(true); }));
      oneNameMs.push_back(Time([this] { OpenReference(false); }));
    }
    std::printf("Podcasts dialog over %d subscriptions: median %.1f ms to shown and idle (budget 100 ms); "
                "same run: a bare dialog with a wxListBox of the same names %.1f ms, with one name %.1f ms\n",
                kSubscriptions, Median(dialogMs), Median(referenceMs), Median(oneNameMs));
    // The output is flushed before the frame is closed, so it is written before the application
    // exits.
    std::fflush(stdout);
    // Closing the only frame lets the main loop finish, which then calls OnExit.
    frame_->Close();
  }

  testing::FakeUiPort port_;
  IdlePlayer player_;
  Settings settings_;
  fs::path folder_;
  std::unique_ptr<DownloadManager> downloads_;
  std::unique_ptr<PodcastsController> controller_;
  wxFrame* frame_ = nullptr;
  // True only from the start of Time until OnIdle finds the dialog, so idle events outside a
  // measurement are ignored.
  bool measuring_ = false;
  std::chrono::steady_clock::time_point start_;
  double elapsedMs_ = 0;
};

}  // namespace
}  // namespace harkwell

// Supplies the program's entry point, which creates BenchmarkApp and runs its event loop.
wxIMPLEMENT_APP(harkwell::BenchmarkApp);
