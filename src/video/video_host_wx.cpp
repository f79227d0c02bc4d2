// The video host's window, its X11 id, the main window's video size and
// fullscreen, and the mouse over the picture.
#include "video/video_host_wx.h"

#include <wx/cursor.h>
#include <wx/toplevel.h>

#include "i18n/localize.h"
#include "video/video_module.h"

// Last: Xlib defines macros (Status, None...) that clash with the names above.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace harkwell {
namespace {

constexpr int kAudioWidth = 500;
constexpr int kAudioHeight = 150;
constexpr int kSmallestVideoWidth = 640;
constexpr int kSmallestVideoHeight = 400;
constexpr int kVideoWidth = 854;
constexpr int kVideoHeight = 530;

// Never takes the focus: keys stay with the main window's keyboard surface.
class VideoSurface final : public wxWindow {
 public:
  explicit VideoSurface(wxWindow* parent)
      : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(100, 100), wxBORDER_NONE) {
    SetBackgroundColour(*wxBLACK);
    atk_object_set_name(gtk_widget_get_accessible(GetHandle()), Localize("Video").c_str());
  }
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
};

}  // namespace

WxVideoHost::WxVideoHost(wxWindow& content) : content_(content), surface_(new VideoSurface(&content)) {
  surface_->Hide();
  content_.Bind(wxEVT_SIZE, &WxVideoHost::OnContentSize, this);
  content_.Bind(wxEVT_CHAR_HOOK, &WxVideoHost::OnCharHook, this);
  surface_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
    if (events_.doubleClick) events_.doubleClick();
  });
  surface_->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) {
    if (events_.contextMenu) events_.contextMenu();
  });
  surface_->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    if (events_.pointerMoved) events_.pointerMoved();
    event.Skip();
  });
}

WxVideoHost::~WxVideoHost() {
  content_.Unbind(wxEVT_SIZE, &WxVideoHost::OnContentSize, this);
  content_.Unbind(wxEVT_CHAR_HOOK, &WxVideoHost::OnCharHook, this);
}

wxFrame* WxVideoHost::Frame() const { return dynamic_cast<wxFrame*>(wxGetTopLevelParent(&content_)); }

std::int64_t WxVideoHost::WindowId() {
  GtkWidget* widget = surface_->GetHandle();
  // A video on the command line opens before the main window is shown.
  if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  GdkWindow* window = surface_->GTKGetDrawingWindow();
  if (window == nullptr) window = gtk_widget_get_window(widget);
  // On a Wayland session wx runs through XWayland; anything else has no X11 id.
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return 0;
  return static_cast<std::int64_t>(gdk_x11_window_get_xid(window));
}

void WxVideoHost::Show() {
  surface_->SetSize(content_.GetClientSize());
  surface_->Show();
  wxFrame* frame = Frame();
  if (frame == nullptr || fullscreen_) return;
  const wxSize size = frame->GetSize();
  if (size.x < kSmallestVideoWidth || size.y < kSmallestVideoHeight) frame->SetSize(wxSize(kVideoWidth, kVideoHeight));
}

void WxVideoHost::Hide() {
  if (fullscreen_) SetFullscreen(false);
  SetPointerHidden(false);
  // A window that showed no video keeps the size its user gave it.
  if (!surface_->IsShown()) return;
  surface_->Hide();
  if (wxFrame* frame = Frame()) frame->SetSize(wxSize(kAudioWidth, kAudioHeight));
}

bool WxVideoHost::Shown() const { return surface_->IsShown(); }

void WxVideoHost::SetFullscreen(bool fullscreen) {
  wxFrame* frame = Frame();
  if (frame == nullptr || fullscreen == fullscreen_) return;
  fullscreen_ = fullscreen;
  // Menu bar, status bar, border and caption go; leaving brings them back
  // with the window's place and size.
  frame->ShowFullScreen(fullscreen, wxFULLSCREEN_ALL);
  surface_->SetSize(content_.GetClientSize());
}

void WxVideoHost::SetPointerHidden(bool hidden) { surface_->SetCursor(hidden ? wxCursor(wxCURSOR_BLANK) : wxNullCursor); }

void WxVideoHost::OnContentSize(wxSizeEvent& event) {
  surface_->SetSize(content_.GetClientSize());
  event.Skip();
}

void WxVideoHost::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && events_.escape) {
    events_.escape();
    if (fullscreen_) return;
  }
  event.Skip();
}

void AttachVideoHost(wxWindow& content, VideoModule& video) {
  auto* host = new WxVideoHost(content);
  video.AttachHost(host);
  // The host lives as long as its window; the module forgets it first.
  content.Bind(wxEVT_DESTROY, [&content, &video, host](wxWindowDestroyEvent& event) {
    if (event.GetWindow() == &content) {
      video.AttachHost(nullptr);
      delete host;
    }
    event.Skip();
  });
}

}  // namespace harkwell
