// The video module: the player's life, the transport over it and the Video
// menu's commands.
#include "video/video_module.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "base/command_ids.h"
#include "i18n/localize.h"
#include "settings/settings_store.h"
#include "speech/speak.h"
#include "support/log.h"
#include "video/child_processes.h"
#include "video/playable_location.h"
#include "video/screenshot_file.h"

namespace harkwell {
namespace {

// The same tag as the library loader, so the load and the player read together in the log.
constexpr const char* kLogTag = "MPV";

struct AspectChoice {
  const char* value;  // given to mpv
  const char* name;   // spoken; the same in every language
};
// CycleAspect steps through these in order and wraps; "-1" is mpv's value for no aspect override.
constexpr std::array<AspectChoice, VideoModule::kAspectCount> kAspects{{
    {"-1", "Auto"}, {"4:3", "4:3"}, {"16:9", "16:9"}, {"16:10", "16:10"}, {"2.35:1", "2.35:1"},
}};

// Only the text is folded to lower case; the prefixes are written in lower case already.
bool IsWebAddress(std::string_view location) {
  const auto startsWith = [location](std::string_view prefix) {
    if (location.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(location[i])) != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

// Seek amounts go to mpv as fixed-notation text with one decimal, e.g. 10 → "10.0" and -2.5 →
// "-2.5"; fixed notation never gives an exponent.
std::string SecondsText(double seconds) {
  std::array<char, 64> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed, 1);
  return std::string(text.data(), result.ptr);
}

}  // namespace

VideoConfiguration DefaultVideoConfiguration(const std::filesystem::path& executableDirectory,
                                             const EnvironmentLookup& environment) {
  VideoConfiguration configuration;
  configuration.executableDirectory = executableDirectory;
  configuration.libraryNames = MpvLibraryNames(environment);
  configuration.screenshotFolder = ScreenshotFolder(environment);
  return configuration;
}

// Nothing is loaded here; libmpv is looked for on the first call to Available.
VideoModule::VideoModule(ProgramServices& services)
    : VideoModule(services.port, services.settings.Values(), DefaultVideoConfiguration(services.executableDirectory)) {}

VideoModule::VideoModule(UiPort& port, const Settings& settings, VideoConfiguration configuration)
    : port_(port), settings_(settings), configuration_(std::move(configuration)) {}

VideoModule::~VideoModule() { DestroyPlayer(); }

std::vector<CommandRoute> VideoModule::Commands() {
  // HandleCommand ignores any id its switch does not name.
  return {Route(command::kFullscreen, command::kScreenshot, this, &VideoModule::HandleCommand)};
}

std::vector<TimerRoute> VideoModule::Timers() {
  // The cursor timer is stopped on its first tick, so each start hides the pointer at most once,
  // and only while still fullscreen.
  return {{timer::kCursor, [this] {
             port_.StopTimer(timer::kCursor);
             if (host_ != nullptr && host_->Fullscreen()) host_->SetPointerHidden(true);
           }}};
}

// The player goes at the video stage of stopping, ahead of the module's destructor, which would
// otherwise do it.
std::vector<StopStep> VideoModule::StopSteps() { return {{StopStage::kVideo, [this] { DestroyPlayer(); }}}; }

void VideoModule::HandleCommand(int command, std::intptr_t) {
  switch (command) {
    case command::kFullscreen: return ToggleFullscreen();
    case command::kCycleSubtitles: return CycleSubtitles();
    case command::kLoadSubtitle: {
      // Needs a loaded item; of the chosen files only the first is loaded.
      if (!current_) return;
      const std::vector<std::string> chosen = port_.AskOpenFiles(
          PickerRequest{Localize("Load Subtitle File..."),
                        Localize("Subtitle Files") + "|*.srt;*.ass;*.ssa;*.sub;*.vtt|" + Localize("All Files") + "|*",
                        false});
      if (!chosen.empty()) LoadSubtitle(chosen.front());
      return;
    }
    case command::kSubtitlesOff: return SubtitlesOff();
    case command::kCycleAudioTrack: return CycleAudioTrack();
    case command::kCycleAspectRatio: return CycleAspect();
    case command::kScreenshot: return TakeScreenshot();
    default: return;
  }
}

// Null detaches the host, and every callback checks `host_` before using it.
void VideoModule::AttachHost(VideoHost* host) {
  host_ = host;
  if (host_ == nullptr) return;
  // The double click and Escape post kFullscreen rather than toggle at once, so the change runs
  // through the ordinary command path.
  host_->Listen(VideoHostEvents{
      [this] {
        // A double click toggles only while the picture is shown.
        if (host_ != nullptr && host_->Shown()) port_.PostCommand(command::kFullscreen, 0);
      },
      [this] { ShowContextMenu(); },
      [this] { PointerMoved(); },
      [this] {
        // Escape only leaves fullscreen, never enters it.
        if (host_ != nullptr && host_->Fullscreen()) port_.PostCommand(command::kFullscreen, 0);
      },
  });
}

bool VideoModule::Available() {
  // The load is tried once per module; after a failure it stays failed, with `detail_` keeping the
  // reason.
  if (!decided_) {
    decided_ = true;
    library_ = MpvLibrary::Load(configuration_.executableDirectory, configuration_.libraryNames, detail_);
  }
  return library_ != nullptr;
}

bool VideoModule::EnsurePlayer() {
  if (player_) return true;
  if (!Available()) return false;
  // The player is built on the first Open with the settings of that moment; settings changed later
  // reach only a player built afterwards.
  PlayerSetup setup = BuildPlayerSetup(PlayerOptionInputs{settings_.videoOutput, settings_.videoHardwareDecoding,
                                                          settings_.ytdlpPath, configuration_.screenshotFolder});
  // Configured extra options follow the built table.
  setup.options.insert(setup.options.end(), configuration_.extraOptions.begin(), configuration_.extraOptions.end());
  // Without a host the player gets window 0.
  const std::int64_t window = host_ != nullptr ? host_->WindowId() : 0;
  // The end of a video always moves on, whatever AutoAdvance says.
  player_ = VideoPlayer::Create(library_->Api(), port_, setup, window,
                                VideoPlayerEvents{[this] { port_.PostCommand(command::kNext, 0); }});
  return player_ != nullptr;
}

void VideoModule::Open(const std::string& location, const VideoStart& start, OpenDone done) {
  // Decided from the raw location before it is checked, so a refused web address still gets the
  // URL message.
  const bool url = IsWebAddress(location);
  const std::optional<std::string> playable = PlayableLocation(location);
  if (!playable) {
    LogFormat(kLogTag, "Refused to hand over %s", location.c_str());
    LoadFailed(url);
    if (done) done(false);
    return;
  }
  if (!EnsurePlayer()) {
    Speak(Localize("Failed to initialize video engine"), true);
    if (done) done(false);
    return;
  }
  if (host_ != nullptr) host_->Show();
  // A new item starts playing, at the volume of the program.
  player_->SetFlag("pause", false);
  SetVolume(start.volume);
  SetMute(start.muted);
  // False until the load's callback reports success; every command that checks `current_` does
  // nothing meanwhile.
  current_ = false;
  location_ = location;
  // Each Open takes a new serial, and Close and DestroyPlayer bump it too; e.g. Open A gets 1,
  // Open B gets 2, so A's late callback sees 1 ≠ 2, changes nothing and only reports to its own
  // `done`.
  const std::uint64_t serial = ++loadSerial_;
  const bool accepted = player_->Load(*playable, [this, url, done, serial](bool loaded) {
    // A load replaced by another, or closed before it finished, failed no one.
    if (serial == loadSerial_) {
      current_ = loaded;
      if (!loaded) LoadFailed(url);
    }
    if (done) done(loaded);
  });
  // A load the player refuses at once is reported here.
  if (!accepted) {
    LoadFailed(url);
    if (done) done(false);
  }
}

// Hide also leaves fullscreen and shows the pointer again.
void VideoModule::LoadFailed(bool url) {
  Speak(Localize(url ? "Failed to load video URL" : "Failed to load video"), true);
  // Nothing plays any more.
  if (host_ != nullptr) host_->Hide();
}

void VideoModule::Close() {
  // Bumped so a pending load's result no longer touches `current_` or the host.
  ++loadSerial_;
  current_ = false;
  location_.clear();
  if (player_) player_->Stop();
  // The pointer timer stops with the picture.
  port_.StopTimer(timer::kCursor);
  if (host_ != nullptr) host_->Hide();
}

void VideoModule::Play() {
  if (player_) player_->SetFlag("pause", false);
}

void VideoModule::Pause() {
  if (player_) player_->SetFlag("pause", true);
}

void VideoModule::TogglePause() {
  // The new value comes from the player's own pause state, not one kept here.
  if (player_) player_->SetFlag("pause", !player_->Paused());
}

void VideoModule::SeekRelative(double seconds) {
  // Non-finite amounts are ignored; mpv gets nothing.
  if (player_ && std::isfinite(seconds)) player_->Command({"seek", SecondsText(seconds), "relative"});
}

void VideoModule::SeekAbsolute(double seconds) {
  if (player_ && std::isfinite(seconds)) player_->Command({"seek", SecondsText(seconds), "absolute"});
}

void VideoModule::SetVolume(double volume) {
  // The program's volume is a fraction: 1.0 → 100, 4.0 → 400, the table's volume-max.
  if (player_ && std::isfinite(volume)) player_->SetDouble("volume", volume * 100.0);
}

void VideoModule::SetMute(bool muted) {
  if (player_) player_->SetFlag("mute", muted);
}

VideoStatus VideoModule::Status() {
  VideoStatus status = player_ ? player_->Status() : VideoStatus{};
  // Taken from the host even without a player.
  status.shown = host_ != nullptr && host_->Shown();
  return status;
}

std::string VideoModule::Title() {
  if (!player_) return {};
  // Empty when there is no player or mpv gives no title.
  return player_->Text("media-title").value_or("");
}

void VideoModule::ToggleFullscreen() {
  // Fullscreen is offered only while the picture is shown.
  if (host_ == nullptr || !host_->Shown()) return;
  const bool fullscreen = !host_->Fullscreen();
  host_->SetFullscreen(fullscreen);
  // The pointer hides a while after it last moved, counting from now.
  if (fullscreen) {
    port_.StartTimer(timer::kCursor, timer::kCursorDelayMs, true);
  } else {
    port_.StopTimer(timer::kCursor);
    host_->SetPointerHidden(false);
  }
  Speak(Localize(fullscreen ? "Fullscreen" : "Windowed"), true);
}

// The first non-empty of title, language and id of the current track, else empty; callers check
// `current_` first, so `player_` exists.
std::string VideoModule::TrackName(const char* kind) {
  const std::string prefix = std::string("current-tracks/") + kind + "/";
  for (const char* field : {"title", "lang", "id"}) {
    const std::optional<std::string> value = player_->Text((prefix + field).c_str());
    if (value && !value->empty()) return *value;
  }
  return {};
}

void VideoModule::CycleSubtitles() {
  if (!current_) return;
  player_->Command({"cycle", "sub"});
  // A subtitle track is on whenever one is selected, named or not.
  const std::string name = player_->Text("sid").value_or("no") == "no" ? std::string() : TrackName("sub");
  Speak(name.empty() ? Localize("Subtitles off") : Localize("Subtitle: ") + name, true);
}

void VideoModule::SubtitlesOff() {
  if (!current_) return;
  player_->SetText("sid", "no");
  Speak(Localize("Subtitles off"), true);
}

void VideoModule::LoadSubtitle(const std::string& path) {
  if (!current_) return;
  // The subtitle passes the same filter as a video: a relative path becomes absolute, and
  // protocols other than http(s) are refused.
  const std::optional<std::string> playable = PlayableLocation(path);
  const bool loaded = playable && player_->Command({"sub-add", *playable});
  Speak(Localize(loaded ? "Subtitle loaded" : "Failed to load subtitle"), true);
}

void VideoModule::CycleAudioTrack() {
  if (!current_) return;
  player_->Command({"cycle", "audio"});
  // mpv's cycle passes through "no audio"; a track switch never silences the film.
  if (player_->Text("aid").value_or("no") == "no") player_->Command({"cycle", "audio"});
  // Still "no" means no audio track at all; nothing is spoken.
  if (player_->Text("aid").value_or("no") == "no") return;
  const std::string name = TrackName("audio");
  if (!name.empty()) Speak(Localize("Audio: ") + name, true);
}

void VideoModule::CycleAspect() {
  if (!current_) return;
  // Wraps after the last choice: 2.35:1 → Auto.
  aspectIndex_ = (aspectIndex_ + 1) % kAspectCount;
  const AspectChoice& choice = kAspects[static_cast<std::size_t>(aspectIndex_)];
  player_->SetText("video-aspect-override", choice.value);
  Speak(Localize("Aspect: ") + choice.name, true);
}

void VideoModule::TakeScreenshot() {
  if (!current_) return;
  const std::filesystem::path& folder = configuration_.screenshotFolder;
  std::error_code error;
  // A failure is kept in `error` and turns into the spoken failure below.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  // A web address is named after mpv's media title, a local file after its stem.
  const std::string name =
      IsWebAddress(location_) ? Title() : std::filesystem::path(location_).stem().string();
  const std::filesystem::path file = ScreenshotPath(folder, name, player_->PositionSeconds());
  // The file is named here rather than by mpv so the announcement can say it.
  if (folder.empty() || error || !player_->Command({"screenshot-to-file", file.string()})) {
    Speak(Localize("Screenshot failed"), true);
    return;
  }
  Speak(Localize("Screenshot saved: ") + file.filename().string(), true);
}

void VideoModule::ShowContextMenu() {
  if (host_ == nullptr || !host_->Shown()) return;
  const std::vector<PopupMenuEntry> entries{
      {command::kFullscreen, Localize("Fullscreen\tF11"), false, true, {}},
      {0, "", false, true, {}},
      {command::kCycleSubtitles, Localize("Cycle Subtitles"), false, true, {}},
      {command::kLoadSubtitle, Localize("Load Subtitle File..."), false, true, {}},
      {command::kCycleAudioTrack, Localize("Cycle Audio Track"), false, true, {}},
      {command::kCycleAspectRatio, Localize("Cycle Aspect Ratio"), false, true, {}},
      {0, "", false, true, {}},
      {command::kScreenshot, Localize("Take Screenshot"), false, true, {}},
  };
  // 0 comes back for a separator or a dismissed menu; a choice is posted so it runs through
  // HandleCommand.
  if (const int chosen = port_.ShowPopupMenu(entries); chosen != 0) port_.PostCommand(chosen, 0);
}

void VideoModule::PointerMoved() {
  // Moves matter only in fullscreen; each one shows the pointer and restarts the hide delay.
  if (host_ == nullptr || !host_->Fullscreen()) return;
  host_->SetPointerHidden(false);
  port_.StartTimer(timer::kCursor, timer::kCursorDelayMs, true);
}

std::optional<std::string> VideoModule::Property(const char* name) {
  // Nothing without a player.
  if (!player_) return std::nullopt;
  return player_->Text(name);
}

void VideoModule::DestroyPlayer() {
  // Bumped so a load still pending reports to no one.
  ++loadSerial_;
  current_ = false;
  // mpv lets a player go only once its YouTube hook's yt-dlp is done.
  if (player_ && player_->Loading() && IsWebAddress(location_)) {
    const int ended = EndChildProcessesWith(location_);
    LogFormat(kLogTag, "Ended %d helper processes of a page still loading", ended);
  }
  // The reset destroys the player; with its helpers ended, it does not wait on them.
  player_.reset();
}

}  // namespace harkwell
