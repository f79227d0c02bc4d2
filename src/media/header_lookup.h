// "name: value" lookups in the HTTP and ICY response-header blocks, and the
// key=value lookup in the packed list blocks.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// The value of header `name` (case-insensitive) in line-feed separated text
// that ends at its first zero byte: spaces after the colon skipped, the value
// ends at a carriage return, line feed or the end. Empty when absent.
std::string FindHeader(std::string_view block, std::string_view name);

// The value of the first "key=value" entry whose key equals `name` without
// regard to case, in a packed list of zero-terminated entries that ends with
// an empty entry (or the end of the bytes). Empty when absent.
std::string FindListEntry(std::string_view block, std::string_view name);

}  // namespace harkwell
