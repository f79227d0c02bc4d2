// The YouTube dialog (750): a thin, modeless wx view over the module's
// YouTubeSearchController. At most one exists; opening it again brings it
// to the front.
#pragma once

#include <wx/window.h>

namespace harkwell {

class YouTubeModule;

// Shows the dialog over `parent`, or raises the one already open.
void ShowYouTubeDialog(wxWindow* parent, YouTubeModule& module);

}  // namespace harkwell
