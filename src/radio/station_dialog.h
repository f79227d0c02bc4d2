// The Add/Edit Station dialog (860): a thin wx view over the station form's
// rules in station_form.h.
#pragma once

#include <wx/window.h>

#include "radio/station_form.h"

namespace harkwell {

// Shows the dialog modally over `parent`; true when it closed with OK after
// `request.save` succeeded.
bool ShowStationDialog(wxWindow* parent, const StationEditRequest& request);

}  // namespace harkwell
