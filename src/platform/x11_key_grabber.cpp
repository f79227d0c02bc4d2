// Root-window key grabs through GDK's X11 display.
#include "platform/x11_key_grabber.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <map>

#include "hotkeys/virtual_keys.h"

namespace harkwell {
namespace {

// One grabbed combination: the server's keycode for the keysym and the X modifier bits built by
// XMask.
struct Grab {
  KeyCode keycode;
  unsigned mask;  // X modifier mask without Lock and Num Lock
};

class X11KeyGrabber final : public KeyGrabber {
 public:
  // Every recorded grab is released in all of its variants; the filter is removed only if
  // StartFiltering added one.
  ~X11KeyGrabber() override {
    for (const auto& [id, grab] : grabs_) Ungrab(grab);
    if (root_ != nullptr) gdk_window_remove_filter(root_, &X11KeyGrabber::Filter, this);
  }

  // An X11 GDK display with WAYLAND_DISPLAY set counts as XWayland. A non-X11 display, or the
  // variable alone, counts as Wayland. Neither gives kNone.
  HotkeyDesktop Desktop() const override {
    const bool waylandSession = std::getenv("WAYLAND_DISPLAY") != nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
      return waylandSession ? HotkeyDesktop::kXWayland : HotkeyDesktop::kX11;
    }
    if (display != nullptr || waylandSession) return HotkeyDesktop::kWayland;
    return HotkeyDesktop::kNone;
  }

  GrabResult Grab(int id, unsigned keysym, unsigned modifiers) override {
    Display* x = XDisplay();
    if (x == nullptr) return GrabResult::kUnavailable;
    // Any earlier grab under the same id is released first, so a new grab replaces it; after a
    // failed attempt the id holds no grab.
    Release(id);
    const KeyCode keycode = XKeysymToKeycode(x, keysym);
    // Keycode 0 means no key on the current keyboard map produces the keysym.
    if (keycode == 0) return GrabResult::kNoSuchKey;
    const struct Grab grab{keycode, XMask(modifiers)};
    GdkDisplay* display = gdk_display_get_default();
    // XGrabKey reports a refusal (BadAccess) asynchronously; the trap catches it, and popping it
    // waits for the server's answers and returns the error code.
    gdk_x11_display_error_trap_push(display);
    ForEachVariant(grab, [&](unsigned mask) {
      XGrabKey(x, keycode, mask, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync);
    });
    if (gdk_x11_display_error_trap_pop(display) != 0) {
      // Some variants may have been granted before one was refused.
      Ungrab(grab);
      return GrabResult::kInUse;
    }
    // Only granted grabs are recorded; the first one installs the filter.
    grabs_[id] = grab;
    StartFiltering();
    return GrabResult::kGrabbed;
  }

  void Release(int id) override {
    const auto found = grabs_.find(id);
    if (found == grabs_.end()) return;
    Ungrab(found->second);
    grabs_.erase(found);
  }

  void SetPressHandler(std::function<void(int id)> handler) override { handler_ = std::move(handler); }

 private:
  static Display* XDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return GDK_DISPLAY_XDISPLAY(display);
  }

  // Alt maps to Mod1 and Super to Mod4; no other hotkey modifier bit reaches the mask.
  static unsigned XMask(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & hotkey_modifier::kShift) mask |= ShiftMask;
    if (modifiers & hotkey_modifier::kCtrl) mask |= ControlMask;
    if (modifiers & hotkey_modifier::kAlt) mask |= Mod1Mask;
    if (modifiers & hotkey_modifier::kSuper) mask |= Mod4Mask;
    return mask;
  }

  // The modifier bit Num Lock sets on this server's keyboard map.
  static unsigned NumLockMask(Display* x) {
    // Each of the 8 modifier rows is scanned, and the row index gives the bit: Num Lock in row 4
    // gives 1u << 4, which is Mod2Mask. With no Num Lock key the result is 0; if the map cannot be
    // read, Mod2Mask is assumed.
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(x);
    if (map == nullptr) return Mod2Mask;
    const KeyCode numLock = XKeysymToKeycode(x, XK_Num_Lock);
    for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) mask = 1u << modifier;
      }
    }
    XFreeModifiermap(map);
    return mask;
  }

  // The combination with and without Caps Lock and Num Lock, so the
  // hotkey works whatever their state.
  template <class Action>
  void ForEachVariant(const struct Grab& grab, Action action) {
    Display* x = XDisplay();
    if (x == nullptr) return;
    const unsigned numLock = NumLockMask(x);
    const unsigned variants[] = {0, LockMask, numLock, LockMask | numLock};
    for (std::size_t i = 0; i < 4; ++i) {
      // With no Num Lock bit, variants 2 and 3 would repeat 0 and LockMask, so only two grabs are
      // made.
      if (i >= 2 && numLock == 0) break;
      action(grab.mask | variants[i]);
    }
  }

  void Ungrab(const struct Grab& grab) {
    Display* x = XDisplay();
    if (x == nullptr) return;
    GdkDisplay* display = gdk_display_get_default();
    // Errors are ignored, for example from ungrabbing a variant the server never granted.
    gdk_x11_display_error_trap_push(display);
    ForEachVariant(grab, [&](unsigned mask) { XUngrabKey(x, grab.keycode, mask, DefaultRootWindow(x)); });
    gdk_x11_display_error_trap_pop_ignored(display);
    // Sent now: another program may take the combination the next moment.
    XFlush(x);
  }

  void StartFiltering() {
    if (root_ != nullptr) return;
    // A filter on the root window sees the key events the grabs deliver
    // before GDK tries to make window events of them.
    root_ = gdk_get_default_root_window();
    gdk_window_add_filter(root_, &X11KeyGrabber::Filter, this);
  }

  // Only the Shift, Control, Alt and Super bits are compared, so Caps Lock and Num Lock state
  // never matter, matching the grab variants. A matching release is removed but calls no handler.
  // Events that match no grab pass on to GDK.
  static GdkFilterReturn Filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11KeyGrabber*>(data);
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    const unsigned mask = event->xkey.state & relevant;
    for (const auto& [id, grab] : self->grabs_) {
      if (grab.keycode != event->xkey.keycode || grab.mask != mask) continue;
      if (event->type == KeyPress && self->handler_) self->handler_(id);
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  std::map<int, struct Grab> grabs_;
  std::function<void(int id)> handler_;
  GdkWindow* root_ = nullptr;  // where the filter sits, once there are grabs
};

}  // namespace

// The grabber starts with no grabs and no filter.
std::unique_ptr<KeyGrabber> CreateDesktopKeyGrabber() { return std::make_unique<X11KeyGrabber>(); }

}  // namespace harkwell
