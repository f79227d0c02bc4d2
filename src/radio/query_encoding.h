// Query values as web forms write them, for the directories' search URLs.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// Letters, digits and "-._~" stay; a space becomes "+"; every other byte of the
// UTF-8 text becomes "%XX" with upper-case hexadecimal digits.
std::string UrlEncodeQuery(std::string_view text);

}  // namespace harkwell
