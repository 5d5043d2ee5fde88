#pragma once
// One client connection as cpp-httplib's request reader sees it, with the
// header phase bounded as a whole. The library's own stream limits only
// each wait for bytes, so a client sending one header byte a second holds
// its connection for ever, and it buffers a header line of any length;
// here the request line and header block must arrive within a time and a
// byte budget of their own. Servers that serve connections through this
// stream call `end_header` once the header block is read (the library's
// request set-up hook), so the body is read with the ordinary wait.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

namespace lumra::common {

struct StreamLimits {
  std::chrono::milliseconds header_time{10'000};  // request line and header block, from its first byte
  std::size_t header_bytes = 64 * 1024;           // the same, in bytes
  std::chrono::milliseconds read_timeout{10'000};  // each wait for body bytes
  std::chrono::milliseconds write_timeout{10'000}; // each wait to write
};

// A response the server marks as its connection's last: the connection is
// closed once it is written, whatever the request asked for. Refused
// requests leave their body unread, and what follows in the connection
// must not be taken for the next request.
inline bool& closing_after_response() {
  thread_local bool closing = false;
  return closing;
}

inline void close_after_response(httplib::Response& res) {
  if (!res.has_header("Connection")) res.set_header("Connection", "close");
  closing_after_response() = true;
}

// Closes a connection whose request may still be arriving. Closing with
// unread bytes makes the system reset the connection, and the peer may
// then lose the answer just written; so the sending side is shut first
// and what still comes is read and dropped for a short while.
inline void close_lingering(int fd, std::chrono::milliseconds linger = std::chrono::milliseconds(500),
                            std::size_t max_bytes = 1 << 20) {
  ::shutdown(fd, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + linger;
  std::size_t dropped = 0;
  char sink[16384];
  while (dropped < max_bytes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n <= 0) break;
    dropped += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

class ConnectionStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  // `buffered`: bytes of this connection read before (they come first).
  ConnectionStream(int fd, const StreamLimits& limits, std::string buffered = {})
      : fd_(fd), limits_(limits), buffer_(std::move(buffered)) {}

  // Starts the header phase of the next request; its time runs from
  // `started` (when its first byte came).
  void begin_header(Clock::time_point started = Clock::now()) {
    in_header_ = true;
    header_deadline_ = started + limits_.header_time;
    header_used_ = 0;
  }
  void end_header() { in_header_ = false; }
  bool in_header() const { return in_header_; }

  // Waits up to `idle` for the first byte of another request.
  bool wait_for_request(std::chrono::milliseconds idle) const {
    return buffered() > 0 || wait(POLLIN, idle);
  }

  // Bytes read from the socket and not consumed yet (the start of a
  // pipelined request), for whoever takes the connection over.
  std::string take_buffered() {
    std::string rest = buffer_.substr(offset_);
    buffer_.clear();
    offset_ = 0;
    return rest;
  }

  bool is_readable() const override { return buffered() > 0 || wait(POLLIN, read_wait()); }

  bool is_writable() const override { return wait(POLLOUT, limits_.write_timeout) && alive(); }

  ssize_t read(char* ptr, size_t size) override {
    if (in_header_) {
      if (header_used_ >= limits_.header_bytes) return -1;
      size = std::min(size, limits_.header_bytes - header_used_);
    }
    ssize_t n = read_some(ptr, size);
    if (n > 0 && in_header_) header_used_ += static_cast<std::size_t>(n);
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!wait(POLLOUT, limits_.write_timeout)) return -1;
    for (;;) {
      ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(&getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(&getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  static constexpr std::size_t kReadAhead = 4096;

  std::size_t buffered() const { return buffer_.size() - offset_; }

  // In the header phase a wait ends at the phase's deadline.
  std::chrono::milliseconds read_wait() const {
    if (!in_header_) return limits_.read_timeout;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(header_deadline_ - Clock::now());
    return std::clamp(left, std::chrono::milliseconds{0}, limits_.read_timeout);
  }

  bool wait(short events, std::chrono::milliseconds limit) const {
    const auto until = Clock::now() + limit;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      pollfd p{fd_, events, 0};
      int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      return ready > 0;
    }
  }

  // A peer that closed its side shows as readable with nothing to read.
  bool alive() const {
    if (buffered() > 0) return true;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return true;
    char byte;
    ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }

  ssize_t read_some(char* ptr, size_t size) {
    if (size == 0) return 0;
    if (buffered() > 0) {
      std::size_t n = std::min(size, buffered());
      std::memcpy(ptr, buffer_.data() + offset_, n);
      offset_ += n;
      if (offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
      }
      return static_cast<ssize_t>(n);
    }
    if (in_header_ && Clock::now() >= header_deadline_) return -1;
    if (!wait(POLLIN, read_wait())) return -1;
    // Small reads (the library reads header lines a byte at a time) are
    // served from one larger read.
    if (size < kReadAhead) {
      char chunk[kReadAhead];
      ssize_t n = recv_some(chunk, sizeof chunk);
      if (n <= 0) return n;
      std::size_t used = std::min(size, static_cast<std::size_t>(n));
      std::memcpy(ptr, chunk, used);
      buffer_.assign(chunk + used, static_cast<std::size_t>(n) - used);
      offset_ = 0;
      return static_cast<ssize_t>(used);
    }
    return recv_some(ptr, size);
  }

  ssize_t recv_some(char* ptr, size_t size) {
    for (;;) {
      ssize_t n = ::recv(fd_, ptr, size, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    ip.clear();
    port = 0;
    if (query(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&addr);
      inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
      port = ntohs(v4->sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&addr);
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
      port = ntohs(v6->sin6_port);
    }
    ip = text;
  }

  int fd_;
  StreamLimits limits_;
  std::string buffer_;
  std::size_t offset_ = 0;
  bool in_header_ = false;
  Clock::time_point header_deadline_{};
  std::size_t header_used_ = 0;
};

}  // namespace lumra::common
