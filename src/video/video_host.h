// The window side of video: the child of the main window that libmpv draws
// into, and the main window's fullscreen. The wx program implements it;
// tests use a recording one. What the host hears from the mouse and the
// keyboard goes back to the video module as events.
#pragma once

#include <cstdint>
#include <functional>

namespace harkwell {

struct VideoHostEvents {
  std::function<void()> doubleClick;   // left double click on the picture
  std::function<void()> contextMenu;   // right button released over it
  std::function<void()> pointerMoved;  // the mouse moved over it
  std::function<void()> escape;        // Escape, which no command takes
};

class VideoHost {
 public:
  virtual ~VideoHost() = default;

  virtual void Listen(VideoHostEvents events) = 0;
  // The native (X11) window the player renders into; 0 when there is none.
  virtual std::int64_t WindowId() = 0;
  // Shows the host over the main window's client area; a main window
  // smaller than 640 × 400 grows to 854 × 530 (position kept).
  virtual void Show() = 0;
  // Leaves fullscreen, hides the host and sizes the main window 500 × 150
  // (a host that was not shown changes nothing).
  virtual void Hide() = 0;
  virtual bool Shown() const = 0;
  // Fullscreen: the main window covers its monitor without menu bar and
  // status bar; leaving it restores the window as it was.
  virtual bool Fullscreen() const = 0;
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual void SetPointerHidden(bool hidden) = 0;
};

}  // namespace harkwell
