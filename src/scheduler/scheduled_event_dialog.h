// The Add/Edit Scheduled Event dialog (880).
#pragma once

#include <wx/window.h>

namespace harkwell {

class EventForm;

// Shows the dialog over `form`; true when OK stored the event.
bool RunScheduledEventDialog(wxWindow* parent, EventForm& form);

}  // namespace harkwell
