// The loopback HTTP server of the web clients' tests. Stopping it wakes every
// paused answer and shuts every socket down, so no worker stays blocked.
#include "support_fakes/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

namespace harkwell::testing {
namespace {

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL makes a vanished peer produce
// a false return instead of a SIGPIPE that would end the test process.
bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads one byte at a time, so it never consumes anything past the blank line that ends the head.
// Stops at 64 KiB or when the peer closes, returning whatever arrived.
std::string ReadHead(int socket) {
  std::string head;
  char byte;
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (recv(socket, &byte, 1, 0) <= 0) break;
    head.push_back(byte);
  }
  return head;
}

// Standard alphabet with '=' padding. For example, "ab" forms the group 0x616200, whose six-bit
// digits 24, 22 and 8 give "YWI", and the missing third byte adds "=".
std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    unsigned group = static_cast<unsigned char>(bytes[at]) << 16;
    if (at + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    if (at + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[at + 2]);
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += at + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    text += at + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return text;
}

// A status not in this list is still sent, with the reason phrase "Status".
const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The origin-form path of a request target (proxies get absolute ones).
std::string PathOf(const std::string& target) {
  if (target.rfind("http://", 0) != 0 && target.rfind("https://", 0) != 0) return target;
  std::size_t slash = target.find('/', target.find("://") + 3);
  return slash == std::string::npos ? "/" : target.substr(slash);
}

}  // namespace

// Only lines after a CRLF are checked, so the request line never matches. The name must be
// followed directly by ':', so "Host" does not match "Hostname:". Leading spaces are skipped and
// the value runs to the next CRLF.
std::string SeenRequest::Header(std::string_view name) const {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    if (strncasecmp(head.c_str() + at, std::string(name).c_str(), name.size()) == 0 &&
        head.compare(at + name.size(), 1, ":") == 0) {
      std::size_t start = head.find_first_not_of(' ', at + name.size() + 1);
      return head.substr(start, head.find("\r\n", start) - start);
    }
  }
  return {};
}

// windowBits 15+16 asks zlib for a gzip header and trailer. The buffer is sized by deflateBound,
// so one Z_FINISH call finishes the stream, and the string is then cut to total_out.
std::string GzipCompress(std::string_view bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string packed(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// The zeroed address has port 0, so the kernel picks a free loopback port, which getsockname reads
// back. The acceptor thread starts only after port_ is set.
LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 64);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread(&LoopbackHttpServer::AcceptLoop, this);
}

// Stopping happens in order. First stopping_ is set and every Pause is woken. Then the listener is
// shut so a blocked accept returns, and the acceptor is joined so no new worker appears. Next
// every client is shut so workers blocked in recv or send return, and the workers are joined.
// Descriptors are closed only after that, so none is reused while a worker still holds it.
LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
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

// Adding a path again replaces its route. The lock lets a test add routes while workers are
// looking them up.
void LoopbackHttpServer::Add(const std::string& path, HttpRoute route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void LoopbackHttpServer::AddRedirect(const std::string& path, int status, const std::string& location) {
  HttpRoute route;
  route.status = status;
  route.headers = {{"Location", location}};
  route.body = "moved";
  Add(path, std::move(route));
}

std::string LoopbackHttpServer::Url(const std::string& path, const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_) + path;
}

// Returns a copy taken under the lock, so the caller can read it while workers keep appending.
std::vector<SeenRequest> LoopbackHttpServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

// The predicate wait returns true once stopping_ is set, so Pause returns true only when the whole
// duration passed. If the server is already stopping, it returns false at once.
bool LoopbackHttpServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !stopped_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

// A connection accepted after stopping began is closed instead of served, so no worker starts
// during teardown. An accept error, including the one the listener shutdown causes, ends the loop.
void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) break;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      close(client);
      break;
    }
    clients_.push_back(client);
    workers_.emplace_back(&LoopbackHttpServer::Serve, this, client);
  }
}

// The target is the text between the first two spaces of the head; a head with no space is dropped
// without being recorded. The request is recorded before routing, so 404s and silent routes also
// appear in Requests(). Lookup tries the path with its query first, so "/feed?page=2" falls back
// to a route for "/feed".
void LoopbackHttpServer::Serve(int client) {
  SeenRequest request;
  request.head = ReadHead(client);
  std::size_t targetStart = request.head.find(' ');
  if (targetStart == std::string::npos) return;
  request.target = request.head.substr(targetStart + 1, request.head.find(' ', targetStart + 1) - targetStart - 1);
  const std::string path = PathOf(request.target);
  HttpRoute route;
  route.status = 404;
  route.body = "Not found";
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    auto found = routes_.find(path);
    if (found == routes_.end()) found = routes_.find(path.substr(0, path.find('?')));
    if (found != routes_.end()) route = found->second;
  }
  Answer(client, request, route);
  // Shutdown, not close, signals the end of stream that terminates a body sent without
  // Content-Length. The descriptor itself stays open until the destructor closes it.
  shutdown(client, SHUT_RDWR);
}

void LoopbackHttpServer::Answer(int client, const SeenRequest& request, const HttpRoute& route) {
  // Holds the connection open without sending anything, until the server stops or an hour passes.
  if (route.silent) {
    Pause(std::chrono::hours(1));
    return;
  }
  // A false Pause means the server is stopping, so the answer is abandoned.
  if (route.delay.count() > 0 && !Pause(route.delay)) return;
  // The login is checked only after the delay. A missing or wrong Authorization header gets a
  // fixed 401 whose Content-Length of 12 matches the body "Unauthorized".
  if (!route.basicLogin.empty() && request.Header("Authorization") != "Basic " + Base64(route.basicLogin)) {
    SendAll(client, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"test\"\r\n"
                    "Content-Length: 12\r\nConnection: close\r\n\r\nUnauthorized");
    return;
  }
  // Compression happens before anything is measured, so Content-Length and CutAfter both count
  // compressed bytes.
  const std::string body = route.gzip ? GzipCompress(route.body) : route.body;
  std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + ReasonOf(route.status) + "\r\n";
  for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
  if (route.gzip) head += "Content-Encoding: gzip\r\n";
  if (route.announceLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!SendAll(client, head + "Connection: close\r\n\r\n")) return;
  // The default sentBytes of npos sends the whole body. For example, a 100-byte body with
  // CutAfter(40) and Chunks(16, pause) goes out as 16, 16 and 8 bytes, each after the pause.
  std::string_view rest = std::string_view(body).substr(0, std::min(route.sentBytes, body.size()));
  const std::size_t piece = route.chunkBytes > 0 ? route.chunkBytes : rest.size();
  while (!rest.empty()) {
    if (route.chunkDelay.count() > 0 && !Pause(route.chunkDelay)) return;
    const std::size_t take = std::min(piece, rest.size());
    if (!SendAll(client, rest.substr(0, take))) return;
    rest.remove_prefix(take);
  }
}

// The kernel assigns a free loopback port to the bound socket. Closing the socket releases the
// port, so connecting there is refused until something else binds it.
int UnusedLoopbackPort() {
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

}  // namespace harkwell::testing
