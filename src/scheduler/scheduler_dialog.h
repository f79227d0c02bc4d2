// The Scheduler dialog (870): the list of scheduled events with Add, Edit
// and Close.
#pragma once

#include <wx/window.h>

namespace harkwell {

class SchedulerModule;

void ShowSchedulerDialog(wxWindow* parent, SchedulerModule& scheduler);

}  // namespace harkwell
