// The single-instance channel over an abstract-namespace Unix socket.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace harkwell {
namespace {

// A record is one kind byte, the path's length as 4 little-endian bytes, then
// the UTF-8 path. The receiver answers each record with one byte once it has
// taken the path, like a synchronous window message.
constexpr std::uint32_t kMaxPathBytes = 64 * 1024;
constexpr std::size_t kHeaderBytes = 5;
constexpr int kAnswerTimeoutMs = 5000;
constexpr char kTaken = 'A';
// A sender that sends nothing for this long is cut off; senders served at once.
constexpr std::chrono::milliseconds kSenderSilence{2000};
constexpr std::size_t kMaxSenders = 16;

socklen_t FillAddress(std::string_view name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);  // leading NUL: abstract namespace
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  int result;
  do {
    result = poll(&entry, 1, timeoutMs);
  } while (result < 0 && errno == EINTR);
  return result > 0;
}

bool ReadExactly(int fd, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    if (!WaitReadable(fd, kAnswerTimeoutMs)) return false;
    const ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// For a connected client this is the listener's owner, for an accepted
// connection the sender's.
bool PeerIsSameUser(int connection) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == getuid();
}

}  // namespace

std::string DefaultInstanceName() { return "harkwell-" + std::to_string(getuid()); }

std::unique_ptr<SingleInstanceChannel> SingleInstanceChannel::Claim(std::string_view name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_un address;
  const socklen_t length = FillAddress(name, address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SingleInstanceChannel>(new SingleInstanceChannel(fd));
}

std::unique_ptr<SingleInstanceChannel> SingleInstanceChannel::Adopt(int socket) {
  if (socket < 0) return nullptr;
  return std::unique_ptr<SingleInstanceChannel>(new SingleInstanceChannel(socket));
}

int SingleInstanceChannel::ReleaseSocket() {
  const int socket = socket_;
  socket_ = -1;
  return socket;
}

SingleInstanceChannel::SingleInstanceChannel(int socket) : socket_(socket) {
  if (pipe2(wakePipe_, O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

SingleInstanceChannel::~SingleInstanceChannel() {
  if (wakePipe_[1] >= 0) {
    const char stop = 0;
    [[maybe_unused]] const ssize_t ignored = write(wakePipe_[1], &stop, 1);
  }
  if (listener_.joinable()) listener_.join();
  if (socket_ >= 0) close(socket_);
  for (int fd : wakePipe_) {
    if (fd >= 0) close(fd);
  }
}

void SingleInstanceChannel::Listen(Receiver receive) {
  if (listener_.joinable() || wakePipe_[0] < 0) return;
  receive_ = std::move(receive);
  listener_ = std::thread([this] { AcceptLoop(); });
}

// One connected sender: what it has sent so far and when it last sent anything.
struct SingleInstanceChannel::Sender {
  int fd = -1;
  std::string received;
  std::chrono::steady_clock::time_point lastHeard;
};

void SingleInstanceChannel::AcceptLoop() {
  std::vector<Sender> senders;
  std::vector<pollfd> entries;
  for (;;) {
    entries.clear();
    entries.push_back({wakePipe_[0], POLLIN, 0});
    // At the limit, further senders wait in the listen queue until one ends.
    entries.push_back({senders.size() < kMaxSenders ? socket_ : -1, POLLIN, 0});
    for (const Sender& sender : senders) entries.push_back({sender.fd, POLLIN, 0});
    const auto now = std::chrono::steady_clock::now();
    int timeoutMs = -1;  // no sender: wait for the next one
    for (const Sender& sender : senders) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(sender.lastHeard + kSenderSilence - now);
      const int senderMs = std::max(0, static_cast<int>(left.count()) + 1);
      timeoutMs = timeoutMs < 0 ? senderMs : std::min(timeoutMs, senderMs);
    }
    if (poll(entries.data(), entries.size(), timeoutMs) < 0 && errno != EINTR) break;
    if (entries[0].revents != 0) break;
    // Serve before accepting: the entries match the senders only until then.
    for (std::size_t index = senders.size(); index-- > 0;) {
      Sender& sender = senders[index];
      const bool silentTooLong = std::chrono::steady_clock::now() - sender.lastHeard > kSenderSilence;
      const bool ready = entries[index + 2].revents != 0;
      if ((ready && Serve(sender)) || (!ready && !silentTooLong)) continue;
      close(sender.fd);
      senders.erase(senders.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if ((entries[1].revents & POLLIN) != 0) Accept(senders);
  }
  for (const Sender& sender : senders) close(sender.fd);
}

void SingleInstanceChannel::Accept(std::vector<Sender>& senders) {
  const int connection = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (connection < 0) return;
  if (!PeerIsSameUser(connection)) {
    close(connection);
    return;
  }
  senders.push_back({connection, {}, std::chrono::steady_clock::now()});
}

bool SingleInstanceChannel::Serve(Sender& sender) {
  char buffer[4096];
  const ssize_t got = read(sender.fd, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;  // the sender is done
  sender.received.append(buffer, static_cast<std::size_t>(got));
  sender.lastHeard = std::chrono::steady_clock::now();
  while (sender.received.size() >= kHeaderBytes) {
    const auto* header = reinterpret_cast<const unsigned char*>(sender.received.data());
    const std::uint32_t length = static_cast<std::uint32_t>(header[1]) | (static_cast<std::uint32_t>(header[2]) << 8) |
                                 (static_cast<std::uint32_t>(header[3]) << 16) |
                                 (static_cast<std::uint32_t>(header[4]) << 24);
    if (length > kMaxPathBytes) return false;
    if (sender.received.size() < kHeaderBytes + length) return true;  // the rest is still on its way
    std::string path = sender.received.substr(kHeaderBytes, length);
    const int kind = header[0];
    sender.received.erase(0, kHeaderBytes + length);
    // No file name holds a NUL byte: such a record is not a hand-over.
    if (path.find('\0') != std::string::npos) return false;
    receive_(kind, std::move(path));
    if (send(sender.fd, &kTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) return false;
  }
  return true;
}

HandoverResult SendHandover(std::string_view name, const std::vector<std::string>& paths) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandoverResult::NoInstance;
  sockaddr_un address;
  const socklen_t length = FillAddress(name, address);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return HandoverResult::NoInstance;
  }
  // Another user can bind this name first: it must learn nothing, not even
  // that a hand-over was attempted beyond the connection itself.
  if (!PeerIsSameUser(fd)) {
    close(fd);
    return HandoverResult::ForeignListener;
  }
  HandoverResult result = HandoverResult::Delivered;
  bool first = true;
  for (const std::string& path : paths) {
    if (path.size() > kMaxPathBytes || path.find('\0') != std::string::npos) continue;
    const auto size = static_cast<std::uint32_t>(path.size());
    const unsigned char header[kHeaderBytes] = {static_cast<unsigned char>(first ? 1 : 2),
                                     static_cast<unsigned char>(size & 0xFF),
                                     static_cast<unsigned char>((size >> 8) & 0xFF),
                                     static_cast<unsigned char>((size >> 16) & 0xFF),
                                     static_cast<unsigned char>((size >> 24) & 0xFF)};
    char answer = 0;
    if (!WriteAll(fd, header, sizeof header) || !WriteAll(fd, path.data(), path.size()) ||
        !ReadExactly(fd, &answer, 1) || answer != kTaken) {
      result = HandoverResult::Failed;
      break;
    }
    first = false;
  }
  close(fd);
  return result;
}

}  // namespace harkwell
