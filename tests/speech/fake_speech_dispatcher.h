// A speech-dispatcher stand-in on a Unix socket: it speaks enough SSIP to
// accept SPEAK and CANCEL, records what it receives, and can hang like a
// daemon without an audio device (read everything, answer nothing).
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace harkwell::testing {

class FakeSpeechDispatcher {
 public:
  struct Record {
    int connections = 0;
    std::vector<std::string> commands;  // every command line in capitals, in order
    std::vector<std::string> spoken;    // the text of every SPEAK
  };

  explicit FakeSpeechDispatcher(std::filesystem::path socketPath);
  ~FakeSpeechDispatcher();

  // "unix_socket:<path>", the SPEECHD_ADDRESS form.
  std::string Address() const { return "unix_socket:" + socketPath_.string(); }
  void SetHanging(bool hanging);
  // Closes every client connection, like a daemon that restarted.
  void DropConnections();
  // Waits until `condition` holds for the record (a generous safety limit
  // only keeps a broken build from hanging the suite) and returns it.
  bool WaitFor(const std::function<bool(const Record&)>& condition);
  Record Snapshot();

 private:
  struct Client {
    int fd = -1;
    std::string input;
    bool receivingText = false;
    std::string text;
  };

  void Serve();
  void HandleLine(Client& client, const std::string& line);
  void Reply(const Client& client, const std::string& reply);

  std::filesystem::path socketPath_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable changed_;
  Record record_;
  bool hanging_ = false;
  bool dropRequested_ = false;
  bool stopping_ = false;
  std::thread server_;
};

}  // namespace harkwell::testing
