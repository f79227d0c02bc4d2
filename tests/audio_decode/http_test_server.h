// A small HTTP server on 127.0.0.1 for the network stream tests: plain files
// (with Range support), an ICY radio stream whose titles change as it is read,
// a 404 and a server that accepts and never answers.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace harkwell::audio::test {

class HttpTestServer {
 public:
  struct Radio {
    std::string audio;                // looped for as long as the client reads
    std::size_t metaInterval = 8192;  // bytes of audio between metadata blocks
    std::vector<std::string> titles;  // each held for `blocksPerTitle` blocks
    std::size_t blocksPerTitle = 4;
  };

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  void AddFile(const std::string& path, std::string bytes, std::string contentType);
  void AddRadio(const std::string& path, Radio radio);
  void AddSilent(const std::string& path);
  // Announces all of `bytes` but sends only the first `sentBytes`, then stalls.
  void AddStalling(const std::string& path, std::string bytes, std::size_t sentBytes);
  std::string Url(const std::string& path) const;
  int Port() const { return port_; }
  // Requests seen so far, each as its request head.
  std::vector<std::string> Requests();

 private:
  void AcceptLoop();
  void Serve(int client);
  void ServeFile(int client, const std::string& head, const std::string& path);
  void ServeRadio(int client, const std::string& head, const Radio& radio);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> files_;
  std::map<std::string, Radio> radios_;
  std::vector<std::string> silent_;
  std::map<std::string, std::pair<std::string, std::size_t>> stalling_;
  std::vector<std::string> requests_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
int UnusedPort();

}  // namespace harkwell::audio::test
