// One libmpv player: created with its options, rendering into a host window
// when it has one. mpv wakes us from its own threads; the wake-up only queues
// a drain of its events on the UI thread, so every call into mpv and every
// value read here happens on the UI thread and the program has no thread of
// its own for video.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_port.h"
#include "base/video_backend.h"
#include "video/mpv_library.h"
#include "video/player_options.h"

namespace harkwell {

struct VideoPlayerEvents {
  // The current item reached its end (or broke off after it had loaded).
  std::function<void()> endReached;
};

class VideoPlayer {
 public:
  using LoadDone = std::function<void(bool loaded)>;

  // Null when mpv refuses to create or initialise a player; `windowId` 0
  // leaves the window to mpv's own choice (tests use vo=null).
  static std::unique_ptr<VideoPlayer> Create(const MpvApi& api, UiPort& port, const PlayerSetup& setup,
                                             std::int64_t windowId, VideoPlayerEvents events);
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Replaces what plays with `location` (already checked by the caller).
  // False when mpv refuses the command; otherwise `done` follows once the
  // item has loaded or failed, unless another Load replaces it first (it
  // then hears false).
  bool Load(const std::string& location, LoadDone done);
  bool Loading() const { return pending_ != nullptr; }
  void Stop();

  bool Command(std::initializer_list<std::string_view> arguments);
  bool SetFlag(const char* name, bool value);
  bool SetDouble(const char* name, double value);
  bool SetText(const char* name, const std::string& value);
  // Nothing when the property is unavailable (no such track, nothing loaded).
  std::optional<std::string> Text(const char* name);

  // The observed values, as of the last drain.
  VideoStatus Status() const;
  double PositionSeconds() const { return positionSeconds_; }
  bool Paused() const { return paused_; }

 private:
  struct Wakeup;
  struct PendingLoad {
    LoadDone done;
    bool started = false;  // mpv began the item we asked for
  };

  VideoPlayer(const MpvApi& api, mpv_handle* handle, VideoPlayerEvents events);
  static void OnWakeup(void* context);
  void DrainEvents();
  void HandleEvent(const mpv_event& event);
  void HandleEndFile(const mpv_event_end_file& end);
  void HandleProperty(std::uint64_t observed, const mpv_event_property& property);
  void HandleLog(const mpv_event_log_message& message);
  void FinishLoad(bool loaded);
  void ReportEnd();
  double DoubleProperty(const char* name);

  const MpvApi& api_;
  mpv_handle* handle_;
  VideoPlayerEvents events_;
  std::shared_ptr<Wakeup> wakeup_;
  std::unique_ptr<PendingLoad> pending_;
  bool loaded_ = false;       // the current item has loaded and not ended
  bool endReported_ = false;  // its end was reported once
  double positionSeconds_ = 0.0;
  double durationSeconds_ = 0.0;
  bool paused_ = false;
  bool idle_ = true;
};

}  // namespace harkwell
