// Video through libmpv: the player created on first use and kept until the
// program ends, what the audio player asks while a video is current, and the
// Video menu's commands (fullscreen, subtitles, audio tracks, aspect,
// screenshots) with their announcements.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"
#include "base/program_services.h"
#include "base/ui_port.h"
#include "base/video_backend.h"
#include "settings/environment.h"
#include "settings/settings.h"
#include "video/mpv_library.h"
#include "video/player_options.h"
#include "video/video_host.h"
#include "video/video_player.h"

namespace harkwell {

struct VideoConfiguration {
  std::filesystem::path executableDirectory;  // its "lib" folder is searched first
  std::vector<std::string> libraryNames;      // tried in order
  std::filesystem::path screenshotFolder;
  // Set after the program's own options: tests choose vo=null or vo=image
  // and ao=null here.
  std::vector<MpvOption> extraOptions;
};

// The program's configuration: libmpv by its usual names (or HARKWELL_LIBMPV),
// screenshots in the pictures folder.
VideoConfiguration DefaultVideoConfiguration(const std::filesystem::path& executableDirectory,
                                             const EnvironmentLookup& environment = ProcessEnvironment());

class VideoModule final : public Module, public VideoBackend {
 public:
  static constexpr int kAspectCount = 5;

  // The program's module: its settings, libmpv by its usual names, the
  // pictures folder.
  explicit VideoModule(ProgramServices& services);
  VideoModule(UiPort& port, const Settings& settings, VideoConfiguration configuration);
  ~VideoModule() override;
  VideoModule(const VideoModule&) = delete;
  VideoModule& operator=(const VideoModule&) = delete;

  // Module
  std::string_view Name() const override { return "video"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<TimerRoute> Timers() override;
  std::vector<StopStep> StopSteps() override;

  // The window side, once the main window exists; null when it goes.
  void AttachHost(VideoHost* host);

  // VideoBackend
  bool Available() override;
  std::string UnavailableDetail() override { return detail_; }
  void Open(const std::string& location, const VideoStart& start, OpenDone done) override;
  void Close() override;
  void Play() override;
  void Pause() override;
  void TogglePause() override;
  void SeekRelative(double seconds) override;
  void SeekAbsolute(double seconds) override;
  void SetVolume(double volume) override;
  void SetMute(bool muted) override;
  VideoStatus Status() override;
  std::string Title() override;

  // The Video menu. Each does nothing unless a video is current; fullscreen
  // needs the video host in use.
  void ToggleFullscreen();
  void CycleSubtitles();
  void LoadSubtitle(const std::string& path);
  void SubtitlesOff();
  void CycleAudioTrack();
  void CycleAspect();
  void TakeScreenshot();

  // mpv's own text for a property ("volume", "sid"...), for diagnostics and
  // tests; nothing without a player or value.
  std::optional<std::string> Property(const char* name);

  // Ends the player (the program is closing); a later video creates another.
  void DestroyPlayer();
  bool Current() const { return current_; }

 private:
  void HandleCommand(int command, std::intptr_t lParam);
  bool EnsurePlayer();
  void LoadFailed(bool url);
  // The selected track's title, else its language, else its number.
  std::string TrackName(const char* kind);
  void ShowContextMenu();
  void PointerMoved();

  UiPort& port_;
  const Settings& settings_;
  VideoConfiguration configuration_;
  bool decided_ = false;
  std::unique_ptr<MpvLibrary> library_;
  std::string detail_;
  std::unique_ptr<VideoPlayer> player_;
  VideoHost* host_ = nullptr;
  std::string location_;  // what plays, as the queue has it
  bool current_ = false;  // a video has loaded and has not been closed
  std::uint64_t loadSerial_ = 0;  // tells the latest load from those it replaced
  int aspectIndex_ = 0;   // kept from one video to the next
};

}  // namespace harkwell
