// The Add Podcast dialog (970): a feed URL and, for feeds that ask for one,
// a user name and password used for that one fetch.
#pragma once

#include <wx/window.h>

#include <optional>

#include "podcasts/podcasts_controller.h"

namespace harkwell {

// OK with a URL gives the three fields (the URL without surrounding blanks);
// Cancel or Escape nothing.
std::optional<AddPodcastFields> RunAddPodcastDialog(wxWindow* parent);

}  // namespace harkwell
