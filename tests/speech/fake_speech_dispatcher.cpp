// The fake speech-dispatcher: one poll loop serving every client connection.
#include "speech/fake_speech_dispatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace harkwell::testing {

// Removes any leftover socket file first so that bind does not fail on a path that is still there,
// then creates the listening socket and the wake pipe. Any failure throws before the thread
// starts, and the destructor does not run after a throwing constructor, so it never joins a thread
// that was never started.
FakeSpeechDispatcher::FakeSpeechDispatcher(std::filesystem::path socketPath)
    : socketPath_(std::move(socketPath)) {
  std::filesystem::remove(socketPath_);
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The size limit of sizeof minus one, with address zeroed by {}, keeps sun_path terminated; a
  // longer path is cut short.
  std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 8) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot listen on " + socketPath_.string());
  }
  // The thread starts last, once listenFd_ and wakeFds_ exist, because Serve polls both from its
  // first pass.
  server_ = std::thread([this] { Serve(); });
}

FakeSpeechDispatcher::~FakeSpeechDispatcher() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under the mutex and then a pipe byte wakes poll; Serve checks the flag
    // after taking the same mutex, so join returns. The descriptors are closed only after join,
    // while nothing polls them.
    stopping_ = true;
  }
  const char wake = 's';
  (void)!::write(wakeFds_[1], &wake, 1);
  server_.join();
  ::close(listenFd_);
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
  std::filesystem::remove(socketPath_);
}

void FakeSpeechDispatcher::SetHanging(bool hanging) {
  std::lock_guard lock(mutex_);
  hanging_ = hanging;
}

// Only Serve may close clients, because they live in its local vector; this sets the request and
// wakes its poll.
void FakeSpeechDispatcher::DropConnections() {
  {
    std::lock_guard lock(mutex_);
    dropRequested_ = true;
  }
  const char wake = 'd';
  (void)!::write(wakeFds_[1], &wake, 1);
}

bool FakeSpeechDispatcher::WaitFor(const std::function<bool(const Record&)>& condition) {
  std::unique_lock lock(mutex_);
  // The predicate runs under the lock, once at once and again after each notify_all from Serve;
  // the result is false if it still fails after 5 s.
  return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return condition(record_); });
}

FakeSpeechDispatcher::Record FakeSpeechDispatcher::Snapshot() {
  std::lock_guard lock(mutex_);
  return record_;
}

// MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; short or failed sends are ignored.
void FakeSpeechDispatcher::Reply(const Client& client, const std::string& reply) {
  (void)!::send(client.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

// Runs with mutex_ held by Serve. In text mode the lines up to "." are joined with "\n", so "two",
// "lines", "." records "two\nlines".
void FakeSpeechDispatcher::HandleLine(Client& client, const std::string& line) {
  if (client.receivingText) {
    if (line == ".") {
      client.receivingText = false;
      record_.spoken.push_back(client.text);
      if (!hanging_) Reply(client, "225-1\r\n225 OK MESSAGE QUEUED\r\n");
      return;
    }
    if (!client.text.empty()) client.text += "\n";
    // A leading ".." loses one dot, so "..x" is kept as ".x".
    client.text += line.starts_with("..") ? line.substr(1) : line;
    return;
  }
  // SSIP is case-insensitive; commands are recorded in capitals.
  std::string command = line;
  for (char& character : command) character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  record_.commands.push_back(command);
  // A hanging daemon still records the command but never answers, and SPEAK does not switch to
  // text mode.
  if (hanging_) return;
  if (command == "SPEAK") {
    client.receivingText = true;
    client.text.clear();
    Reply(client, "230 OK RECEIVING DATA\r\n");
  } else if (command == "QUIT") {
    Reply(client, "231 HAPPY HACKING\r\n");
  } else {
    Reply(client, "200 OK\r\n");
  }
}

void FakeSpeechDispatcher::Serve() {
  std::vector<Client> clients;
  while (true) {
    // The order is fixed: 0 is the listener, 1 is the wake pipe, and from 2 on come the clients in
    // order, so polled[i] belongs to clients[i - 2].
    std::vector<pollfd> polled = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    for (const Client& client : clients) polled.push_back({client.fd, POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) continue;
    // The lock is held for the rest of the pass, so WaitFor and Snapshot never see a pass half
    // done.
    std::unique_lock lock(mutex_);
    if (stopping_) break;
    if (polled[1].revents != 0) {
      // Up to 16 wake bytes are drained so that poll does not return again at once for bytes
      // already handled.
      char drained[16];
      (void)!::read(wakeFds_[0], drained, sizeof drained);
    }
    if (std::exchange(dropRequested_, false)) {
      for (Client& client : clients) ::close(client.fd);
      clients.clear();
      // The pass is skipped because polled no longer matches the cleared clients; no notify is
      // sent on this path.
      continue;
    }
    for (std::size_t i = 2; i < polled.size(); ++i) {
      if (polled[i].revents == 0) continue;
      Client& client = clients[i - 2];
      char buffer[4096];
      const ssize_t received = ::recv(client.fd, buffer, sizeof buffer, 0);
      if (received <= 0) {
        ::close(client.fd);
        // The client is marked and not erased here, since erasing would shift clients against the
        // polled indices.
        client.fd = -1;
        continue;
      }
      client.input.append(buffer, static_cast<std::size_t>(received));
      // Only complete CRLF lines are handled: "SPEAK\r\nhel" handles "SPEAK" and keeps "hel" for
      // the next recv.
      for (std::size_t end; (end = client.input.find("\r\n")) != std::string::npos;) {
        const std::string line = client.input.substr(0, end);
        client.input.erase(0, end + 2);
        HandleLine(client, line);
      }
    }
    std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
    if ((polled[0].revents & POLLIN) != 0) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        // The new client is polled from the next pass on; connections counts every accept.
        clients.push_back(Client{fd, {}, false, {}});
        ++record_.connections;
      }
    }
    // Every WaitFor caller rechecks its condition after each pass.
    changed_.notify_all();
  }
  for (Client& client : clients) ::close(client.fd);
}

}  // namespace harkwell::testing
