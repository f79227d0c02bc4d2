// The single-instance channel over an abstract-namespace Unix socket.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace harkwell {
namespace {

// A record is one kind byte, the path's length as 4 little-endian bytes, then
// the UTF-8 path. The receiver answers each record with one byte once it has
// taken the path, like a synchronous window message.
constexpr std::uint32_t kMaxPathBytes = 64 * 1024;
constexpr int kAnswerTimeoutMs = 5000;
constexpr char kTaken = 'A';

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

void SingleInstanceChannel::AcceptLoop() {
  for (;;) {
    pollfd entries[2] = {{socket_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (entries[1].revents != 0) return;
    if ((entries[0].revents & POLLIN) == 0) continue;
    const int connection = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    if (PeerIsSameUser(connection)) Serve(connection);
    close(connection);
  }
}

void SingleInstanceChannel::Serve(int connection) {
  for (;;) {
    unsigned char header[5];
    if (!ReadExactly(connection, header, sizeof header)) return;
    const std::uint32_t length = static_cast<std::uint32_t>(header[1]) | (static_cast<std::uint32_t>(header[2]) << 8) |
                                 (static_cast<std::uint32_t>(header[3]) << 16) |
                                 (static_cast<std::uint32_t>(header[4]) << 24);
    if (length > kMaxPathBytes) return;
    std::string path(length, '\0');
    if (length > 0 && !ReadExactly(connection, path.data(), length)) return;
    receive_(header[0], std::move(path));
    if (!WriteAll(connection, &kTaken, 1)) return;
  }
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
  HandoverResult result = HandoverResult::Delivered;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const std::string& path = paths[index];
    if (path.size() > kMaxPathBytes) continue;
    const auto size = static_cast<std::uint32_t>(path.size());
    const unsigned char header[5] = {static_cast<unsigned char>(index == 0 ? 1 : 2),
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
  }
  close(fd);
  return result;
}

}  // namespace harkwell
