#pragma once
// Raw loopback connections for tests of the servers' handling of hostile
// clients: bytes go out exactly as given and come back unparsed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace lumra::raw_socket {

// A connected socket to 127.0.0.1:`port`, or -1.
inline int connect_to(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// False once the peer stops taking bytes (a refusal may come mid-body).
inline bool send_all(int fd, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads what has come once anything has (or the peer closed), up to `limit`.
inline std::string read_some(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return "";
  char buffer[16384];
  ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

// True while the peer has not closed the connection.
inline bool still_open(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return true;
  char byte;
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// Everything the peer sends until it closes, or until `limit` passes
// (or `stop_after` bytes have come).
struct Received {
  std::string bytes;
  bool closed = false;
};
inline Received receive(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5),
                        size_t stop_after = std::string::npos) {
  Received got;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until && got.bytes.size() < stop_after) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[16384];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      got.closed = true;
      break;
    }
    got.bytes.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// A JSON value nested `levels` deep, cycling through the openers in
// `open` ('[' for arrays, '{' for objects).
inline std::string nested(size_t levels, const std::string& open) {
  std::string text, closing;
  for (size_t i = 0; i < levels; ++i) {
    const char o = open[i % open.size()];
    text += o == '{' ? "{\"a\":" : "[";
    closing += o == '{' ? '}' : ']';
  }
  return text + "0" + std::string(closing.rbegin(), closing.rend());
}

}  // namespace lumra::raw_socket
