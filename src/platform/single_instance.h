// The single-instance channel: an abstract-namespace Unix socket
// "@harkwell-<uid>". Binding it is the "am I the running copy" test (Linux frees
// it when the owner dies, so no stale lock); a second copy connects and hands
// its paths over in order, one record each, waiting for each to be taken.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace harkwell {

// The channel name of the current user ("harkwell-<uid>").
std::string DefaultInstanceName();

class SingleInstanceChannel {
 public:
  // kind is 1 for the first path of a hand-over and 2 for each further path.
  using Receiver = std::function<void(int kind, std::string path)>;

  // Becomes the running instance by binding the name; nullptr when another
  // process holds it (or the socket cannot be made).
  static std::unique_ptr<SingleInstanceChannel> Claim(std::string_view name);
  // Takes over a socket another part of this process claimed (the launcher
  // claims before the program is loaded); nullptr for a negative number.
  static std::unique_ptr<SingleInstanceChannel> Adopt(int socket);
  ~SingleInstanceChannel();
  SingleInstanceChannel(const SingleInstanceChannel&) = delete;
  SingleInstanceChannel& operator=(const SingleInstanceChannel&) = delete;

  // Starts taking hand-overs; `receive` runs on the channel's own thread.
  // Only peers of the same user are heard.
  void Listen(Receiver receive);
  // Gives the bound socket up to the caller, who then owns it; only before
  // Listen.
  int ReleaseSocket();

 private:
  explicit SingleInstanceChannel(int socket);
  void AcceptLoop();
  void Serve(int connection);

  int socket_;
  int wakePipe_[2] = {-1, -1};
  Receiver receive_;
  std::thread listener_;
};

enum class HandoverResult { Delivered, NoInstance, Failed };

// Sends `paths` in order to the running instance. NoInstance when nobody
// listens; Failed when the instance stopped answering part-way.
HandoverResult SendHandover(std::string_view name, const std::vector<std::string>& paths);

}  // namespace harkwell
