// The loopback HTTP server of the network tests: one thread per connection,
// every socket shut down when the server stops so no worker stays blocked.
#include "audio_decode/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace harkwell::audio::test {
namespace {

// Loops because send may write only part of the buffer; MSG_NOSIGNAL turns a write to a closed
// client into an error return instead of a SIGPIPE that would end the test process. Returns false
// on an error or a zero return.
bool SendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t result = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (result <= 0) return false;
    sent += static_cast<std::size_t>(result);
  }
  return true;
}

// Reads one byte at a time so nothing after the blank line is consumed. Stops at the end of the
// head, at 16384 bytes, or when recv fails or the peer closes, so the head may be incomplete.
std::string ReadHead(int socket) {
  std::string head;
  char byte;
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
    if (recv(socket, &byte, 1, 0) <= 0) break;
    head.push_back(byte);
  }
  return head;
}

// The search starts after each CRLF, so the request line never matches. The name is compared
// case-insensitively and must be followed directly by a colon; leading spaces are skipped. For
// "\r\nrange: bytes=100-\r\n" and "Range" this gives "bytes=100-". It gives an empty string when
// the header is absent.
std::string HeaderValue(const std::string& head, const std::string& name) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    if (strncasecmp(head.c_str() + at, name.c_str(), name.size()) == 0 && head[at + name.size()] == ':') {
      std::size_t start = head.find_first_not_of(' ', at + name.size() + 1);
      return head.substr(start, head.find("\r\n", start) - start);
    }
  }
  return {};
}

// The first byte counts 16-byte units of zero-padded text. For the title "A" the text is 29 bytes,
// so 2 units: the result is the byte 2 plus 32 bytes. An empty title gives a single zero byte.
std::string MetadataBlock(const std::string& title) {
  std::string text = title.empty() ? std::string() : "StreamTitle='" + title + "';StreamUrl='';";
  std::size_t blocks = (text.size() + 15) / 16;
  text.resize(blocks * 16, '\0');
  return std::string(1, static_cast<char>(blocks)) + text;
}

}  // namespace

// The address is zeroed, so its port is 0 and the kernel picks a free one; getsockname reads it
// back into port_. The acceptor starts last, after listener_ and port_ are set.
HttpTestServer::HttpTestServer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 16);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread(&HttpTestServer::AcceptLoop, this);
}

// Order matters: stopping_ ends the loops, and shutting down the listener wakes the blocked
// accept. Joining the acceptor first means no client is added while clients_ is walked. Shutting
// down the clients wakes workers blocked in recv or send, and descriptors are closed only after
// every worker has joined.
HttpTestServer::~HttpTestServer() {
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  close(listener_);
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int client : clients_) shutdown(client, SHUT_RDWR);
  }
  for (std::thread& worker : workers_) worker.join();
  for (int client : clients_) close(client);
}

void HttpTestServer::AddFile(const std::string& path, std::string bytes, std::string contentType) {
  std::lock_guard lock(mutex_);
  files_[path] = {std::move(bytes), std::move(contentType)};
}

void HttpTestServer::AddRadio(const std::string& path, Radio radio) {
  std::lock_guard lock(mutex_);
  radios_[path] = std::move(radio);
}

void HttpTestServer::AddSilent(const std::string& path) {
  std::lock_guard lock(mutex_);
  silent_.push_back(path);
}

void HttpTestServer::AddStalling(const std::string& path, std::string bytes, std::size_t sentBytes) {
  std::lock_guard lock(mutex_);
  stalling_[path] = {std::move(bytes), sentBytes};
}

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpTestServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpTestServer::AcceptLoop() {
  while (!stopping_) {
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) break;
    std::lock_guard lock(mutex_);
    // stopping_ is checked again under the lock, so a client accepted after shutdown began is
    // closed and gets no worker.
    if (stopping_) {
      close(client);
      break;
    }
    clients_.push_back(client);
    workers_.emplace_back(&HttpTestServer::Serve, this, client);
  }
}

void HttpTestServer::Serve(int client) {
  char first = 0;
  if (recv(client, &first, 1, MSG_PEEK) == 1 && first == '\x16') {
    // A TLS handshake sent to this plain server: answer as plain servers do.
    SendAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    shutdown(client, SHUT_RDWR);
    return;
  }
  std::string head = ReadHead(client);
  // The path is the text between the first two spaces of the request line.
  std::size_t pathStart = head.find(' ') + 1;
  std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
  Radio radio;
  bool isRadio = false;
  bool isSilent = false;
  std::string stallingResponse;
  {
    // The lock is held only to record the head and copy this path's route, so serving itself runs
    // unlocked. A stalling path counts as silent once its partial response is built.
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
    isSilent = std::find(silent_.begin(), silent_.end(), path) != silent_.end();
    if (auto found = stalling_.find(path); found != stalling_.end()) {
      const auto& [bytes, sent] = found->second;
      stallingResponse = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                         std::to_string(bytes.size()) + "\r\n\r\n" + bytes.substr(0, sent);
      isSilent = true;
    }
    if (auto found = radios_.find(path); found != radios_.end()) {
      radio = found->second;
      isRadio = true;
    }
  }
  if (isSilent) {
    if (!stallingResponse.empty()) SendAll(client, stallingResponse);
    char byte;
    // Holds the connection open until the client closes or the destructor's shutdown makes recv
    // return 0.
    while (!stopping_ && recv(client, &byte, 1, 0) > 0) {
    }
    return;
  }
  // Silent and stalling paths take precedence over radios. Any other path goes to ServeFile, which
  // answers 404 when no file is registered.
  if (isRadio) return ServeRadio(client, head, radio);
  ServeFile(client, head, path);
}

void HttpTestServer::ServeFile(int client, const std::string& head, const std::string& path) {
  std::pair<std::string, std::string> file;
  {
    std::lock_guard lock(mutex_);
    auto found = files_.find(path);
    if (found == files_.end()) {
      SendAll(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found");
      return;
    }
    file = found->second;
  }
  const std::string& bytes = file.first;
  std::size_t from = 0;
  std::string range = HeaderValue(head, "Range");
  // Only the start of the range is used, clamped to the file size. For a 1000-byte file and
  // "bytes=400-" the response gives Content-Length 600 and Content-Range bytes 400-999/1000. A 206
  // status is sent whenever any Range header is present.
  if (range.rfind("bytes=", 0) == 0) from = std::min<std::size_t>(std::stoull(range.substr(6)), bytes.size());
  std::string status = range.empty() ? "200 OK" : "206 Partial Content";
  std::string response = "HTTP/1.1 " + status + "\r\nContent-Type: " + file.second +
                         "\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(bytes.size() - from) +
                         "\r\nConnection: close\r\n";
  if (!range.empty()) {
    response += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(bytes.size() - 1) + "/" +
                std::to_string(bytes.size()) + "\r\n";
  }
  if (SendAll(client, response + "\r\n")) SendAll(client, bytes.substr(from));
}

void HttpTestServer::ServeRadio(int client, const std::string& head, const Radio& radio) {
  // The metadata interval is announced, and metadata blocks are interleaved, only when the client
  // sends Icy-MetaData: 1. Otherwise the stream is pure audio.
  bool wantsMetadata = HeaderValue(head, "Icy-MetaData") == "1";
  std::string response =
      "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Test Radio\r\nicy-genre: Jazz\r\nicy-br: 128\r\n";
  if (wantsMetadata) response += "icy-metaint: " + std::to_string(radio.metaInterval) + "\r\n";
  if (!SendAll(client, response + "\r\n")) return;
  std::size_t offset = 0;
  for (std::size_t block = 0; !stopping_; ++block) {
    std::string chunk;
    // Fills exactly metaInterval bytes, wrapping around the audio loop. offset carries over
    // between blocks, so the audio continues seamlessly. audio must not be empty, and titles must
    // not be empty when metadata is wanted.
    while (chunk.size() < radio.metaInterval) {
      std::size_t take = std::min(radio.metaInterval - chunk.size(), radio.audio.size() - offset);
      chunk += radio.audio.substr(offset, take);
      offset = (offset + take) % radio.audio.size();
    }
    if (wantsMetadata) {
      // A title is sent when it changes, an empty block otherwise, as stations do.
      std::size_t index = (block / radio.blocksPerTitle) % radio.titles.size();
      bool changed = block % radio.blocksPerTitle == 0;
      chunk += MetadataBlock(changed ? radio.titles[index] : std::string());
    }
    if (!SendAll(client, chunk)) return;
  }
}

int UnusedPort() {
  // Binding to port 0 lets the kernel choose the port, and getsockname reads it back.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);  // bound but never listening: the port now refuses
  return ntohs(address.sin_port);
}

}  // namespace harkwell::audio::test
