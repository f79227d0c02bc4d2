// Test helper: the printf directives of a text, in order, so the
// catalogue check can prove that a translation keeps the placeholders of its key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harkwell::test {

// Each "%" starts a directive: flags, width, precision, length modifier and
// conversion ("%.1f", "%-5ld", "%%"). A "%" that starts no valid directive
// is returned as "%" alone, so a translation that drops or adds one is noticed.
std::vector<std::string> PrintfPlaceholders(std::string_view text);

}  // namespace harkwell::test
