// The video host in the wx program: a black window over the main window's
// client area above the status bar, whose X11 window libmpv draws into; and
// the main window's fullscreen. It lies inside the main window's keyboard
// surface, which keeps the focus, so every key still reaches the command
// table, and which the frame keeps sized to its client area.
#pragma once

#include <wx/frame.h>

#include "video/video_host.h"

namespace harkwell {

class VideoModule;

class WxVideoHost final : public VideoHost {
 public:
  // Creates the host, hidden, inside `content` (the main window's only child).
  explicit WxVideoHost(wxWindow& content);
  ~WxVideoHost() override;
  WxVideoHost(const WxVideoHost&) = delete;
  WxVideoHost& operator=(const WxVideoHost&) = delete;

  void Listen(VideoHostEvents events) override { events_ = std::move(events); }
  std::int64_t WindowId() override;
  void Show() override;
  void Hide() override;
  bool Shown() const override;
  bool Fullscreen() const override { return fullscreen_; }
  void SetFullscreen(bool fullscreen) override;
  void SetPointerHidden(bool hidden) override;

 private:
  void OnContentSize(wxSizeEvent& event);
  void OnCharHook(wxKeyEvent& event);
  wxFrame* Frame() const;

  wxWindow& content_;
  wxWindow* surface_;  // owned by `content_`
  VideoHostEvents events_;
  bool fullscreen_ = false;
};

// Gives `video` a host inside `content`; when the window goes, the host is
// taken back from the module and deleted with it.
void AttachVideoHost(wxWindow& content, VideoModule& video);

}  // namespace harkwell
