// A video host without a window: it keeps what the module asked of it and
// lets a test send the mouse and keyboard events the wx host would.
#pragma once

#include "video/video_host.h"

namespace harkwell::test {

class FakeVideoHost : public VideoHost {
 public:
  void Listen(VideoHostEvents events) override { events_ = std::move(events); }
  std::int64_t WindowId() override { return 0; }
  void Show() override {
    shown_ = true;
    ++shows;
  }
  void Hide() override {
    fullscreen_ = false;
    shown_ = false;
    ++hides;
  }
  bool Shown() const override { return shown_; }
  bool Fullscreen() const override { return fullscreen_; }
  void SetFullscreen(bool fullscreen) override { fullscreen_ = fullscreen; }
  void SetPointerHidden(bool hidden) override { pointerHidden = hidden; }

  const VideoHostEvents& Events() const { return events_; }

  int shows = 0;
  int hides = 0;
  bool pointerHidden = false;

 private:
  VideoHostEvents events_;
  bool shown_ = false;
  bool fullscreen_ = false;
};

}  // namespace harkwell::test
