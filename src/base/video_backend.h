// The video player as the audio player sees it. Opening decides by the
// location whether an item is a video; from then on, until the video is
// closed, the transport, the status bar and the title ask this interface
// instead of the audio streams. The video subsystem implements it; the player
// never knows what renders the picture.
#pragma once

#include <functional>
#include <string>

namespace harkwell {

// What the status bar and the transport read while a video is current.
struct VideoStatus {
  double positionSeconds = 0.0;
  double durationSeconds = 0.0;  // 0 while unknown
  bool playing = false;          // loaded, not paused, not idle
  bool paused = false;           // loaded, paused, not idle
  bool shown = false;            // the video host is in use
};

struct VideoStart {
  double volume = 1.0;  // 1.0 = 100 %
  bool muted = false;
};

class VideoBackend {
 public:
  // Runs on the UI thread once the video has loaded (true) or failed to
  // (false, the failure already spoken); it may run before Open returns.
  using OpenDone = std::function<void(bool opened)>;

  virtual ~VideoBackend() = default;

  // Loads the video library on the first call and keeps the answer.
  virtual bool Available() = 0;
  // Why the library could not be loaded, for the open error; empty when it
  // loaded or when no attempt left a reason.
  virtual std::string UnavailableDetail() = 0;

  // Plays a local file or an http(s) URL in the video host from its start.
  virtual void Open(const std::string& location, const VideoStart& start, OpenDone done) = 0;
  // Stops what plays, hides the video host and gives the main window back
  // its audio size.
  virtual void Close() = 0;

  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void TogglePause() = 0;
  virtual void SeekRelative(double seconds) = 0;
  virtual void SeekAbsolute(double seconds) = 0;
  virtual void SetVolume(double volume) = 0;  // 1.0 = 100 %
  virtual void SetMute(bool muted) = 0;

  virtual VideoStatus Status() = 0;
  // The media title the video names itself by; empty when it has none.
  virtual std::string Title() = 0;
};

}  // namespace harkwell
