// The tray module's window layer: the notification-area icon over
// wxTaskBarIcon (on Debian's wxGTK an XEmbed icon, which KDE, XFCE, MATE and
// GNOME with the AppIndicator extension show) and the main frame's
// visibility, and the frame's minimising reported to the module.
#pragma once

#include <wx/frame.h>

#include <filesystem>

namespace harkwell {

class TrayModule;

// Gives `tray` its host over `frame`; the host goes with the frame, and the
// module forgets it first. The icon's picture comes from the program's icon
// theme beside `executableDirectory` or in its installation.
void AttachTrayHost(wxFrame& frame, TrayModule& tray, const std::filesystem::path& executableDirectory);

}  // namespace harkwell
