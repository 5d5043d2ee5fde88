/*
 * Serves scripted HTTP replies on a loopback port, with one thread accepting and another for each
 * connection. A connection carries one request: serve() looks up the reply by path, sends the
 * head, then sends generated bytes with the cuts, stalls and pauses the reply asks for. The
 * routes, counts, client list and stop flags are shared under mutex_, and wake_ cuts pauses short
 * when stalls are released or the server goes away.
 */
#include "test_support/download_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace lumra::testing {
namespace {

// A prime period keeps a misplaced block of any power-of-two size visible.
constexpr size_t kPeriod = 65521;

// Holds two periods so that a run of up to kPeriod bytes is contiguous from any start: the last
// start, 65520, plus 65521 bytes ends at 131041 of 131042.
const std::string& pattern_cycle() {
  static const std::string cycle = [] {
    std::string bytes(kPeriod * 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(((i % kPeriod) * 2654435761u) >> 24);
    return bytes;
  }();
  return cycle;
}

// send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung up
// into a false result instead of a SIGPIPE that would end the test process.
bool send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
bool send_all(int fd, const std::string& text) { return send_all(fd, text.data(), text.size()); }

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// Each byte depends on its absolute offset alone, so a resumed part can be checked by itself.
// Offset 65530 starts at position 9 of the cycle.
std::string pattern_bytes(uint64_t offset, uint64_t count) {
  std::string out;
  out.reserve(count);
  while (count > 0) {
    const size_t at = offset % kPeriod;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, kPeriod));
    out.append(pattern_cycle(), at, n);
    offset += n;
    count -= n;
  }
  return out;
}

DownloadServer::DownloadServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listen_fd_, 64);
  // The port was left at 0, so the kernel picked a free one, which is read back here. Listening
  // has already begun, so clients may connect as soon as the constructor returns.
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters. Shutting the sockets down ends blocked reads and sends, and the notification
// ends pauses. The acceptor is joined before threads_ is walked because it is what adds to that
// list. The joins happen without the lock, which each serving thread needs to finish.
DownloadServer::~DownloadServer() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
    for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
  }
  wake_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  for (auto& t : threads_) t.join();
}

std::string DownloadServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void DownloadServer::route(const std::string& path, DownloadReply reply) {
  std::lock_guard<std::mutex> guard(mutex_);
  routes_[path] = std::move(reply);
}

// Counts requests for paths without a route too, and 0 for one never asked for. The query is not
// part of the path.
int DownloadServer::requests(const std::string& path) {
  std::lock_guard<std::mutex> guard(mutex_);
  return counts_[path];
}

void DownloadServer::release_stalls() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // This stays set, so later stalls and piece pauses end at once as well.
    released_ = true;
  }
  wake_.notify_all();
}

// True after the full time or a release, false when the server is stopping and the reply should be
// given up.
bool DownloadServer::pause(std::chrono::milliseconds length) {
  std::unique_lock<std::mutex> guard(mutex_);
  wake_.wait_for(guard, length, [&] { return released_ || stopping_; });
  return !stopping_;
}

void DownloadServer::accept_loop() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard<std::mutex> guard(mutex_);
    // The destructor may already have gone through clients_, so a connection accepted this late
    // would never be shut down.
    if (stopping_) {
      ::close(fd);
      return;
    }
    clients_.push_back(fd);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void DownloadServer::serve(int fd) {
  std::string request;
  std::array<char, 4096> buffer{};
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    request.append(buffer.data(), static_cast<size_t>(n));
  }
  // "GET /path?query HTTP/1.1"
  const size_t start = request.find(' ') + 1;
  std::string path = request.substr(start, request.find(' ', start) - start);
  // "/a.bin?x=1" is looked up and counted as "/a.bin".
  path = path.substr(0, path.find('?'));

  DownloadReply reply;
  bool known = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ++counts_[path];
    if (auto it = routes_.find(path); it != routes_.end()) {
      // Works on a copy, so route() can replace the reply meanwhile and the stall can be cleared
      // below for this connection alone.
      reply = it->second;
      known = true;
    }
  }
  if (!known) reply = DownloadReply{.status = 404, .size = 0};

  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
  if (reply.framing == Framing::Length) head += "Content-Length: " + std::to_string(reply.size) + "\r\n";
  if (reply.framing == Framing::Chunked) head += "Transfer-Encoding: chunked\r\n";
  if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
  head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  bool open = send_all(fd, head);

  // The head announces the full size even when the body is cut: size 100 with cut_at 40 promises
  // 100 bytes and sends 40.
  const uint64_t end = std::min(reply.size, reply.cut_at);
  for (uint64_t sent = 0; open && sent < end;) {
    if (sent >= reply.stall_at && reply.stall.count() > 0) {
      open = pause(reply.stall);
      // Cleared so that the stall happens once per connection.
      reply.stall = std::chrono::milliseconds(0);
      if (!open) break;
    }
    uint64_t n = std::min(reply.piece, end - sent);
    // Shortens the piece to stop exactly at the stall: with pieces of 1000 and stall_at 1500, it
    // sends 1000, then 500, then stalls.
    if (reply.stall_at > sent) n = std::min(n, reply.stall_at - sent);
    const std::string bytes = pattern_bytes(sent, n);
    if (reply.framing == Framing::Chunked) {
      char size_line[32];
      std::snprintf(size_line, sizeof size_line, "%llx\r\n", static_cast<unsigned long long>(n));
      open = send_all(fd, size_line) && send_all(fd, bytes) && send_all(fd, "\r\n");
    } else {
      open = send_all(fd, bytes);
    }
    sent += n;
    if (open && reply.piece_pause.count() > 0) open = pause(reply.piece_pause);
  }
  // A cut chunked body gets no closing chunk, which is how the client can tell that it is
  // incomplete.
  if (open && reply.framing == Framing::Chunked && end == reply.size) send_all(fd, "0\r\n\r\n");
  ::shutdown(fd, SHUT_WR);
  // Let the client read what was sent before the socket goes.
  while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
  }
  std::lock_guard<std::mutex> guard(mutex_);
  // Taken off the list before the close, under one lock, so the destructor cannot shut down a
  // descriptor number that has since been reused.
  std::erase(clients_, fd);
  ::close(fd);
}

}  // namespace lumra::testing
