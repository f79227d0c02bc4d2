// Small URL rules every web client shares: is this an address we may fetch or
// hand to the decoders, and a service's base address joined with a path.
// No network library here: any thread, any subsystem may use them.
#pragma once

#include <string>
#include <string_view>

namespace harkwell::net {

// True when the URL starts with "http://" or "https://" (any case).
bool HasHttpScheme(std::string_view url);

// True for "http://" or "https://" (any case) followed by a non-empty host,
// an optional numeric port, and no blank or control character anywhere.
bool IsHttpUrl(std::string_view url);

// A base address setting ("https://host", "http://127.0.0.1:8080/", "https://host/api")
// joined with a path ("/search?q=x" or "search?q=x") by exactly one slash.
std::string JoinUrl(std::string_view base, std::string_view path);

}  // namespace harkwell::net
