// What every HTTP client test starts from: a loopback server, no proxy taken
// from the environment (a test never leaves 127.0.0.0/8), and short time-outs
// so a fault fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "net/http_client.h"
#include "support_fakes/loopback_http_server.h"

namespace harkwell::net {
// Failure kinds by name in test messages.
inline void PrintTo(FailureKind kind, std::ostream* out) { *out << FailureName(kind); }
}  // namespace harkwell::net

namespace harkwell::net::test {

class ProxyVariablesCleared {
 public:
  ProxyVariablesCleared() {
    for (std::size_t at = 0; at < kNames.size(); ++at) {
      if (const char* value = std::getenv(kNames[at])) saved_[at] = value;
      unsetenv(kNames[at]);
    }
  }
  ~ProxyVariablesCleared() {
    for (std::size_t at = 0; at < kNames.size(); ++at) {
      if (saved_[at]) {
        setenv(kNames[at], saved_[at]->c_str(), 1);
      } else {
        unsetenv(kNames[at]);
      }
    }
  }
  ProxyVariablesCleared(const ProxyVariablesCleared&) = delete;
  ProxyVariablesCleared& operator=(const ProxyVariablesCleared&) = delete;

 private:
  static constexpr std::array<const char*, 8> kNames = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                         "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::array<std::optional<std::string>, kNames.size()> saved_;
};

class NetTest : public ::testing::Test {
 protected:
  HttpRequest Get(const std::string& path, const std::string& host = "127.0.0.1") const {
    HttpRequest request;
    request.url = server.Url(path, host);
    request.connectTimeoutSeconds = 5;
    request.totalTimeoutSeconds = 20;
    return request;
  }

  // The requests the server saw for one path.
  std::vector<harkwell::testing::SeenRequest> RequestsFor(const std::string& target) {
    std::vector<harkwell::testing::SeenRequest> found;
    for (auto& request : server.Requests()) {
      if (request.target == target) found.push_back(request);
    }
    return found;
  }

  ProxyVariablesCleared noProxy;
  harkwell::testing::LoopbackHttpServer server;
};

}  // namespace harkwell::net::test
