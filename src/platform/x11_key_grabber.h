// Global hotkeys on X11: key grabs on the root window of the display GTK
// opened, in the four Caps Lock and Num Lock variants, under an error trap
// so a combination another client holds is reported (BadAccess) instead of
// failing silently. Presses arrive through a GDK filter in GTK's own loop.
#pragma once

#include <memory>

#include "hotkeys/key_grabber.h"

namespace harkwell {

// The grabber of the running program. Without an X display (a Wayland
// session, no display, GTK not started) every grab is unavailable.
std::unique_ptr<KeyGrabber> CreateDesktopKeyGrabber();

}  // namespace harkwell
