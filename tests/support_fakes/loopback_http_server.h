// A small HTTP server on 127.0.0.1 for every web client's tests: routes with a
// status, headers and body, redirects, gzip bodies, a required Basic login,
// slow, truncated and silent answers, and a record of each request it saw.
// Proxy-form requests ("GET http://host/path") are served by their path, so
// it also stands in for a proxy. One thread per connection; every answer ends
// by closing the connection. Tests compile loopback_http_server.cpp beside
// their own sources and link ZLIB::ZLIB.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace harkwell::testing {

struct HttpRoute {
  int status = 200;
  // Extra header lines, e.g. {"Content-Type", "application/json"}.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool gzip = false;            // send the body gzip-compressed (Content-Encoding: gzip)
  bool announceLength = true;   // without Content-Length the body ends when the connection closes
  std::size_t sentBytes = std::string::npos;  // close after this many body bytes (a truncated body)
  std::chrono::milliseconds delay{0};         // pause before answering
  std::size_t chunkBytes = 0;                 // when set, the body goes out in pieces this size...
  std::chrono::milliseconds chunkDelay{0};    // ...each after this pause
  bool silent = false;                        // read the request and never answer
  std::string basicLogin;                     // "user:password" required, else 401

  // Chained setters: HttpRoute().Body("[]").Header("Content-Type", "application/json").
  HttpRoute& Status(int value) {
    status = value;
    return *this;
  }
  HttpRoute& Header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  HttpRoute& Body(std::string value) {
    body = std::move(value);
    return *this;
  }
  HttpRoute& Gzip() {
    gzip = true;
    return *this;
  }
  HttpRoute& NoLength() {
    announceLength = false;
    return *this;
  }
  HttpRoute& CutAfter(std::size_t bytes) {
    sentBytes = bytes;
    return *this;
  }
  HttpRoute& Delay(std::chrono::milliseconds value) {
    delay = value;
    return *this;
  }
  HttpRoute& Chunks(std::size_t bytes, std::chrono::milliseconds pause) {
    chunkBytes = bytes;
    chunkDelay = pause;
    return *this;
  }
  HttpRoute& Silent() {
    silent = true;
    return *this;
  }
  HttpRoute& Login(std::string userColonPassword) {
    basicLogin = std::move(userColonPassword);
    return *this;
  }
};

struct SeenRequest {
  std::string target;  // as sent: "/path?query", or "http://host/path" through a proxy
  std::string head;    // the whole request head
  // The value of the first header of that name (case-insensitive), or empty.
  std::string Header(std::string_view name) const;
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // `path` is matched with its query first, then without. Unknown paths get 404.
  void Add(const std::string& path, HttpRoute route);
  void AddRedirect(const std::string& path, int status, const std::string& location);
  // "http://HOST:PORT/path"; `host` may be "localhost" to make a second host name.
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;
  int Port() const { return port_; }
  std::vector<SeenRequest> Requests();

 private:
  void AcceptLoop();
  void Serve(int client);
  void Answer(int client, const SeenRequest& request, const HttpRoute& route);
  // Sleeps, waking early when the server stops; false once it is stopping.
  bool Pause(std::chrono::milliseconds duration);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::condition_variable stopped_;
  std::map<std::string, HttpRoute> routes_;
  std::vector<SeenRequest> requests_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
int UnusedLoopbackPort();

std::string GzipCompress(std::string_view bytes);

}  // namespace harkwell::testing
