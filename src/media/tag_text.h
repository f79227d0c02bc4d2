// Small text helpers shared by the tag parsers.
#pragma once

#include <string_view>

namespace harkwell {

// ASCII letters compared without regard to case; other bytes exactly.
bool EqualsIgnoringCase(std::string_view left, std::string_view right);

// `text` without the spaces at its end.
std::string_view TrimTrailingSpaces(std::string_view text);

}  // namespace harkwell
