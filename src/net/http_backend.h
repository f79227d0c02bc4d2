// The seam between the HTTP client's interface and libcurl: the curl-backed
// transfers are a shared module of their own, loaded when the first request
// is made, so the program starts without libcurl and its dependencies.
#pragma once

#include <string>

#include "net/http_client.h"

namespace harkwell::net {

struct HttpBackend {
  HttpResponse (*fetch)(const HttpRequest& request);
  HttpResponse (*download)(const HttpRequest& request, const std::string& path);
};

// The shared module holding the backend, and its entry point's name.
inline constexpr const char* kHttpBackendFile = "harkwell-net.so";
inline constexpr const char* kHttpBackendEntry = "harkwell_http_backend";

}  // namespace harkwell::net

extern "C" const harkwell::net::HttpBackend* harkwell_http_backend();
