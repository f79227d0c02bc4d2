// The YouTube module: commands, the audio-ready message and the end.
#include "youtube/youtube_module.h"

#include <dlfcn.h>

#include <charconv>

#include "base/command_ids.h"
#include "base/program_services.h"
#include "base/ui_port.h"
#include "i18n/localize.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "speech/speak.h"
#include "support/log.h"
#include "youtube/folder_download.h"
#include "youtube/program_fetch.h"
#include "youtube/youtube_diagnostics.h"
#include "youtube/youtube_folders.h"

namespace harkwell {
namespace {

// The library is opened only to show that it can be loaded and is closed at once. RTLD_LOCAL keeps
// its symbols out of the global scope. The second name is tried only when the first fails.
bool LibmpvLoadable() {
  void* library = ::dlopen("libmpv.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) library = ::dlopen("libmpv.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return false;
  ::dlclose(library);
  return true;
}

// Bytes to mebibytes with one decimal, 1048576 being 1024 × 1024: 5767168 bytes give "5.5". If the
// conversion fails the text is "?".
std::string Megabytes(std::uintmax_t bytes) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(bytes) / 1048576.0,
                                          std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

// Delegates with an empty libmpvAvailable, which the other constructor then fills in.
YouTubeModule::YouTubeModule(ProgramServices& services)
    : YouTubeModule(services.port, services.settings.Values(), services.player,
                    YouTubeModuleParts{ProcessEnvironment(), FetchWithProgramClient, {}}) {}

YouTubeModule::YouTubeModule(UiPort& port, Settings& settings, PlayerControl& player, YouTubeModuleParts parts)
    : port_(port), settings_(settings), parts_(std::move(parts)) {
  // Only a caller that supplied no check gets the dlopen probe, so tests can give their own
  // answer.
  if (!parts_.libmpvAvailable) parts_.libmpvAvailable = LibmpvLoadable;
  // The host receives functions instead of values, and they capture `this`, so each play reads the
  // yt-dlp path, cache folder and web base current at that moment; changing them in Options needs
  // no rebuild of either object.
  playback_ = std::make_unique<YouTubePlayback>(YouTubePlaybackHost{
      port_, player, jobs_, [this] { return Ytdlp(); }, [this] { return Cache(); },
      [this] { return settings_.youTubeWebBase; }, {}});
  // The play callback routes a chosen video into playback_ and the download callback into
  // DownloadVideo, so both dialog actions pass through this module.
  search_ = std::make_shared<YouTubeSearchController>(YouTubeSearchHost{
      port_, jobs_, [this] { return CurrentSearchServices(); },
      [this] { return ParseYouTubeDomains(settings_.youTubeDomains, settings_.youTubeWebBase); },
      [this] { return settings_.youTubeWebBase; }, [this](const std::string& id) { playback_->Play(id); },
      [this](const VideoResult& video) { DownloadVideo(video); }, {}});
}

// Stop runs before any member is destroyed, so workers that use jobs_, the cache or this module
// finish first.
YouTubeModule::~YouTubeModule() { Stop(); }

// The command id fills both route fields, and every handler ignores the two message arguments.
std::vector<CommandRoute> YouTubeModule::Commands() {
  return {{command::kYouTube, command::kYouTube, [this](int, std::intptr_t) { OpenDialog(); }},
          {command::kTestYouTubePlayback, command::kTestYouTubePlayback, [this](int, std::intptr_t) { TestPlayback(); }},
          {command::kClearYouTubeCache, command::kClearYouTubeCache, [this](int, std::intptr_t) { ClearCache(); }}};
}

std::vector<MessageRoute> YouTubeModule::Messages() {
  // The second message parameter carries the ticket that YouTubePlayback::StartDownload posted.
  return {{message::kYouTubeAudioReady, [this](std::intptr_t, std::intptr_t ticket) { playback_->OnAudioReady(ticket); }}};
}

std::vector<StartStep> YouTubeModule::StartSteps() {
  // What a download killed with the last run of the program left behind.
  return {{StartStage::kAfterShown, [this] {
             // The step always reports success, whatever cleaning found.
             Cache().RemoveLeftovers();
             return true;
           }}};
}

std::vector<StopStep> YouTubeModule::StopSteps() {
  // Runs at the temporary-files stage, so downloads are cancelled and their leftovers removed as
  // the program shuts down.
  return {{StopStage::kTemporaryFiles, [this] { Stop(); }}};
}

std::vector<int> YouTubeModule::Dialogs() const { return {dialog::kYouTube}; }

// A new YouTubeCache is built from the environment on every call; nothing about the folder is
// stored between calls.
YouTubeCache YouTubeModule::Cache() const { return YouTubeCache(YouTubeCacheFolder(parts_.environment)); }

YtdlpProgram YouTubeModule::Ytdlp() const {
  const YouTubeCache cache = Cache();
  // yt-dlp always starts in a folder of this program's own; "/" when the
  // cache cannot be made.
  return {settings_.ytdlpPath, EnsureFolder(cache.Folder()) ? cache.Folder() : std::filesystem::path("/")};
}

SearchServices YouTubeModule::CurrentSearchServices() const {
  // The cancel pointer stays null here; the search controller's RunJob sets it to the job's own
  // flag on the worker.
  return {Ytdlp(), settings_.apiKey, settings_.youTubeApiBase, parts_.fetch, nullptr};
}

void YouTubeModule::OpenDialog() {
  if (!IsYtdlpAvailable(settings_.ytdlpPath)) {
    port_.ShowMessage(Localize("yt-dlp is not configured. Please set the yt-dlp path in Options > YouTube tab."),
                      Localize("YouTube"), MessageIcon::Warning);
    return;
  }
  port_.ShowDialog(dialog::kYouTube);
}

// The path is checked on the UI thread; when yt-dlp is missing, the report is shown at once
// without starting a worker.
void YouTubeModule::TestPlayback() {
  YouTubeDiagnostics facts;
  facts.ytdlpPath = settings_.ytdlpPath;
  facts.ytdlpAvailable = IsYtdlpAvailable(settings_.ytdlpPath);
  facts.logFile = LogFilePath().string();
  const std::string caption = Localize("Test YouTube playback");
  if (!facts.ytdlpAvailable) {
    const DiagnosticsReport report = BuildDiagnosticsReport(facts);
    return port_.ShowMessage(report.text, caption, report.icon);
  }
  const YtdlpProgram ytdlp = Ytdlp();
  // A plain port pointer and a weak copy of alive_ are captured, so a report that arrives after
  // the module is gone is dropped on the UI thread.
  UiPort* port = &port_;
  std::weak_ptr<bool> alive = alive_;
  // `facts` is copied into a mutable lambda so the worker fills in version, JavaScript runtime and
  // libmpv on its own copy, off the UI thread.
  jobs_.Start([facts, ytdlp, caption, port, alive, environment = parts_.environment,
               libmpv = parts_.libmpvAvailable](const std::atomic<bool>& cancel) mutable {
    facts.ytdlpVersion = YtdlpVersion(ytdlp, &cancel);
    facts.javaScript = FindJavaScriptRuntime(environment, &cancel);
    facts.libmpvAvailable = libmpv();
    // A cancelled run, for example one stopped at shutdown, shows nothing.
    if (cancel.load()) return;
    port->CallOnUiThread([facts, caption, port, alive] {
      if (alive.expired()) return;
      const DiagnosticsReport report = BuildDiagnosticsReport(facts);
      port->ShowMessage(report.text, caption, report.icon);
    });
  });
}

void YouTubeModule::ClearCache() {
  const YouTubeCache cache = Cache();
  const std::string caption = Localize("Clear YouTube cache");
  // Measured before asking, so the question states the current size.
  const YouTubeCache::Contents contents = cache.Measure();
  const std::string question =
      Localize("Clear all cached YouTube audio?") + "\n\n" + Megabytes(contents.bytes) + " MB";
  if (!port_.AskYesNo(question, caption)) return;
  // The ids whose downloads are running now are handed to Clear; the message reports the count
  // Clear returns.
  const int removed = cache.Clear(playback_->BusyIds());
  port_.ShowMessage(FormatCount(Localize("Removed %d cached files."), removed), caption, MessageIcon::Information);
}

void YouTubeModule::DownloadVideo(const VideoResult& video) {
  // Spoken with interruption before the worker starts, so pressing the button gets an answer at
  // once.
  Speak(Localize("Downloading"), true);
  const YtdlpProgram ytdlp = Ytdlp();
  // The folder is worked out on the UI thread from the environment; only the download runs on the
  // worker.
  const std::filesystem::path folder = YouTubeDownloadsFolder(parts_.environment);
  const std::string webBase = settings_.youTubeWebBase;
  UiPort* port = &port_;
  std::weak_ptr<bool> alive = alive_;
  jobs_.Start([ytdlp, folder, webBase, video, port, alive](const std::atomic<bool>& cancel) {
    const std::optional<std::string> saved = DownloadToFolder(ytdlp, folder, webBase, video, &cancel);
    if (cancel.load()) return;
    // The failure is logged from the worker with the id and folder, while the user only hears
    // "Download failed".
    if (!saved) LogFormat("YouTube", "download of %s to %s failed", video.id.c_str(), folder.c_str());
    port->CallOnUiThread([saved, alive] {
      if (alive.expired()) return;
      Speak(saved ? Localize("Downloaded: ") + *saved : Localize("Download failed"), true);
    });
  });
}

void YouTubeModule::Stop() {
  jobs_.StopAll();
  // Leftovers are removed only after StopAll, so no running download has its file removed from
  // under it.
  Cache().RemoveLeftovers();
}

}  // namespace harkwell
