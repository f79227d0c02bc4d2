// The Podcasts dialog (950): a thin wx view over PodcastsController with the
// Subscriptions and Search tabs.
#pragma once

#include <wx/window.h>

namespace harkwell {

class PodcastsController;

// Shows the dialog modally over `parent` and returns when it closes; work
// still running for it is cancelled then.
void ShowPodcastsDialog(wxWindow* parent, PodcastsController& controller);

}  // namespace harkwell
