// The HTTP client's entry points: they hand each request to the curl-backed
// transfers, linked in or loaded from their shared module on first use.
#include <strings.h>

#include <algorithm>
#include <mutex>

#include "net/http_backend.h"
#include "net/url.h"
#include "support/program_parts.h"

// Defined where the backend is linked in; the program loads it instead.
extern "C" const harkwell::net::HttpBackend* harkwell_http_backend() __attribute__((weak));

namespace harkwell::net {
namespace {

void Fail(HttpResponse& response, FailureKind kind, std::string detail) {
  response.failure = kind;
  response.detail = std::move(detail);
}

// When the backend is linked in, the weak symbol resolves and is used directly. Otherwise the
// shared module is loaded once for the whole process. A failed load is never retried: every later
// call gets the same null result and error text.
const HttpBackend* Backend(std::string& error) {
  if (&harkwell_http_backend != nullptr) return harkwell_http_backend();
  static std::once_flag once;
  static const HttpBackend* loaded = nullptr;
  static std::string loadError;
  std::call_once(once, [] {
    void* entry = LoadProgramPart(kHttpBackendFile, kHttpBackendEntry, loadError);
    // The module's entry symbol is called once to obtain the backend table.
    if (entry != nullptr) loaded = reinterpret_cast<const HttpBackend* (*)()>(entry)();
  });
  error = loadError;
  return loaded;
}

// The request's own faults, found before anything is sent.
bool CheckRequest(const HttpRequest& request, HttpResponse& response) {
  // The checks run in this order: a non-http address is BadScheme even when it is also malformed,
  // and a cancel flag already set stops the request before the backend is loaded.
  if (!HasHttpScheme(request.url)) {
    Fail(response, FailureKind::BadScheme, "only http and https addresses are fetched");
  } else if (!IsHttpUrl(request.url)) {
    Fail(response, FailureKind::Other, "malformed address");
  } else if (std::any_of(request.headers.begin(), request.headers.end(),
                         [](const std::string& line) { return line.find_first_of("\r\n") != std::string::npos; })) {
    // A CR or LF in one entry would split it into extra header lines on the wire.
    Fail(response, FailureKind::Other, "request header holds a line break");
  } else if (request.cancel != nullptr && request.cancel->load()) {
    Fail(response, FailureKind::Cancelled, "cancelled");
  }
  return response.failure == FailureKind::None;
}

HttpResponse Unavailable(const std::string& error) {
  HttpResponse response;
  response.failure = FailureKind::Other;
  response.detail = "the HTTP client could not be loaded: " + error;
  return response;
}

}  // namespace

HttpResponse Fetch(const HttpRequest& request) {
  // A refused request never loads the backend module. A module that cannot be loaded gives Other
  // with the loader's message.
  if (HttpResponse refused; !CheckRequest(request, refused)) return refused;
  std::string error;
  const HttpBackend* backend = Backend(error);
  return backend != nullptr ? backend->fetch(request) : Unavailable(error);
}

HttpResponse Download(const HttpRequest& request, const std::string& path) {
  if (HttpResponse refused; !CheckRequest(request, refused)) return refused;
  std::string error;
  const HttpBackend* backend = Backend(error);
  return backend != nullptr ? backend->download(request, path) : Unavailable(error);
}

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [headerName, value] : headers) {
    // Sizes are compared first because strncasecmp checks only name.size() bytes, and "Content"
    // must not match "Content-Type". The first match wins.
    if (headerName.size() == name.size() && strncasecmp(headerName.c_str(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return {};
}

std::string_view FailureName(FailureKind kind) {
  switch (kind) {
    case FailureKind::None:
      return "no failure";
    case FailureKind::BadScheme:
      return "not an http or https address";
    case FailureKind::Connect:
      return "could not connect";
    case FailureKind::Timeout:
      return "timed out";
    case FailureKind::TooLarge:
      return "too large";
    case FailureKind::Cancelled:
      return "cancelled";
    case FailureKind::TooManyRedirects:
      return "too many redirects";
    case FailureKind::Incomplete:
      return "incomplete";
    case FailureKind::FileWrite:
      return "cannot write the file";
    case FailureKind::Other:
      // Other, and any value outside the enum, give "failed".
      break;
  }
  return "failed";
}

}  // namespace harkwell::net
