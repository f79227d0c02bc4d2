// The seam between global hotkeys and the desktop: grabbing a key
// combination for the whole session and hearing it pressed. The program's
// one implementation grabs keys on the X root window
// (platform/x11_key_grabber); tests use a recording fake.
#pragma once

#include <functional>

namespace harkwell {

// What kind of session the program runs in, as far as grabs are concerned.
enum class HotkeyDesktop {
  kX11,       // grabs work
  kXWayland,  // an X display inside a Wayland session: grabs see only X programs' windows
  kWayland,   // no X display: no grabs at all
  kNone,      // no display (tests, a console)
};

enum class GrabResult {
  kGrabbed,
  kInUse,        // another program holds the combination
  kNoSuchKey,    // the keyboard has no key with that keysym
  kUnavailable,  // no X display to grab on
};

class KeyGrabber {
 public:
  virtual ~KeyGrabber() = default;

  virtual HotkeyDesktop Desktop() const = 0;
  // Grabs `keysym` with `modifiers` (hotkey_modifier bits), whatever the
  // state of Caps Lock and Num Lock, under the number `id`.
  virtual GrabResult Grab(int id, unsigned keysym, unsigned modifiers) = 0;
  // Releases the grab made under `id`; unknown numbers are ignored.
  virtual void Release(int id) = 0;
  // Called on the UI thread with the number of a grabbed combination when it is pressed.
  virtual void SetPressHandler(std::function<void(int id)> handler) = 0;
};

}  // namespace harkwell
