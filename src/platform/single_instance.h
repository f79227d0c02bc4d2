// The single-instance channel: an abstract-namespace Unix socket
// "@harkwell-<uid>". Binding it is the "am I the running copy" test (Linux frees
// it when the owner dies, so no stale lock); a second copy connects and hands
// its paths over in order, one record each, waiting for each to be taken.
// Abstract names belong to nobody: each side checks that the other runs as the
// same user before a single path crosses.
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
  // Only peers of the same user are heard. Senders are served side by side,
  // so one that stalls holds up nobody else; a sender that sends nothing for
  // a while, or a record holding a NUL byte, is cut off.
  void Listen(Receiver receive);
  // Gives the bound socket up to the caller, who then owns it; only before
  // Listen.
  int ReleaseSocket();

 private:
  struct Sender;
  explicit SingleInstanceChannel(int socket);
  void AcceptLoop();
  void Accept(std::vector<Sender>& senders);
  // Reads what `sender` has sent and hands on every whole record; false when
  // the connection is to be closed.
  bool Serve(Sender& sender);

  int socket_;
  int wakePipe_[2] = {-1, -1};
  Receiver receive_;
  std::thread listener_;
};

enum class HandoverResult { Delivered, NoInstance, Failed, ForeignListener };

// Sends `paths` in order to the running instance. NoInstance when nobody
// listens; Failed when the instance stopped answering part-way;
// ForeignListener when another user's process holds the name: nothing at all
// is sent to it, and the caller starts as a normal instance. A path holding a
// NUL byte is never sent.
HandoverResult SendHandover(std::string_view name, const std::vector<std::string>& paths);

}  // namespace harkwell
