// The dialog layout audit (command 120): a developer's report of every page
// of the Options dialog with its controls and their labels in the current
// language, followed by what a screen-reader user would stumble on: an input
// without a label right before it, a label or button whose text is empty,
// and an access key used twice on one page.
#pragma once

#include <string>

namespace harkwell {

std::string DialogLayoutAudit();

}  // namespace harkwell
