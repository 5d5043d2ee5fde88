#include "bridge/connection_lobby.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace lumra::bridge {
namespace {

using Clock = WaitingConnection::Clock;

// A last word to a client that is being closed; it may not be read.
void tell(int fd, std::string_view status_line) {
  std::string answer = "HTTP/1.1 " + std::string(status_line) +
                       "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

WaitingConnection::~WaitingConnection() {
  if (fd >= 0) ::close(fd);
}

int WaitingConnection::release() {
  int socket = fd;
  fd = -1;
  return socket;
}

bool header_complete(const std::string& bytes) { return bytes.find("\n\r\n") != std::string::npos; }

ConnectionLobby::ConnectionLobby(LobbyLimits limits, Ready ready) : limits_(limits), ready_(std::move(ready)) {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wake_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &event);
  thread_ = std::thread([this] { loop(); });
}

ConnectionLobby::~ConnectionLobby() {
  stop();
  ::close(epoll_fd_);
  ::close(wake_fd_);
}

void ConnectionLobby::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  waiting_.clear();
}

std::size_t ConnectionLobby::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void ConnectionLobby::admit(int fd) {
  auto connection = std::make_unique<WaitingConnection>(fd);
  connection->since = connection->request_started = Clock::now();
  connection->request_begun = true;  // a new connection's header phase runs from its accept
  enter(std::move(connection));
}

void ConnectionLobby::readmit(std::unique_ptr<WaitingConnection> connection) {
  connection->since = connection->request_started = Clock::now();
  connection->request_begun = !connection->bytes.empty();
  enter(std::move(connection));
}

void ConnectionLobby::enter(std::unique_ptr<WaitingConnection> connection) {
  if (header_complete(connection->bytes)) return ready_(std::move(connection));
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;  // closed on leaving
    if (waiting_.size() >= limits_.max_waiting) {
      // Clients that hold connections without using them give way to new ones.
      auto oldest = std::min_element(waiting_.begin(), waiting_.end(),
                                     [](const auto& a, const auto& b) { return a.second->since < b.second->since; });
      epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, oldest->first, nullptr);
      waiting_.erase(oldest);
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = connection->fd;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, connection->fd, &event) != 0) return;
    waiting_[connection->fd] = std::move(connection);
  }
  uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);  // its deadline may be the nearest now
}

Clock::time_point ConnectionLobby::deadline_of(const WaitingConnection& c) const {
  return c.request_begun ? c.request_started + limits_.header_time : c.since + limits_.idle;
}

std::chrono::milliseconds ConnectionLobby::next_wait(Clock::time_point now) const {
  auto nearest = now + std::chrono::seconds(60);
  for (const auto& [fd, c] : waiting_) nearest = std::min(nearest, deadline_of(*c));
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(nearest - now);
  return std::max(wait, std::chrono::milliseconds{0});
}

std::unique_ptr<WaitingConnection> ConnectionLobby::read_from(int fd) {
  auto it = waiting_.find(fd);
  if (it == waiting_.end()) return nullptr;
  WaitingConnection& c = *it->second;
  auto drop = [&] {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    waiting_.erase(it);
    return nullptr;
  };
  char chunk[16384];
  for (;;) {
    // Never more than the header budget, plus one byte to see it passed.
    const std::size_t room = limits_.header_bytes + 1 - std::min(c.bytes.size(), limits_.header_bytes);
    ssize_t n = ::recv(fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return nullptr;
    if (n <= 0) return drop();  // closed by the client, or broken
    if (!c.request_begun) {
      c.request_begun = true;
      c.request_started = Clock::now();
    }
    const std::size_t scan_from = c.bytes.size() < 2 ? 0 : c.bytes.size() - 2;
    c.bytes.append(chunk, static_cast<std::size_t>(n));
    if (c.bytes.find("\n\r\n", scan_from) != std::string::npos) {
      epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
      auto ready = std::move(it->second);
      waiting_.erase(it);
      return ready;
    }
    if (c.bytes.size() > limits_.header_bytes) {
      tell(fd, "431 Request Header Fields Too Large");
      return drop();
    }
  }
}

void ConnectionLobby::expire(Clock::time_point now) {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    const WaitingConnection& c = *it->second;
    if (now < deadline_of(c)) {
      ++it;
      continue;
    }
    // An idle kept-alive connection just ends; a request cut off in its
    // header phase is told why.
    if (c.request_begun && !c.bytes.empty()) tell(c.fd, "408 Request Timeout");
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, it->first, nullptr);
    it = waiting_.erase(it);
  }
}

void ConnectionLobby::loop() {
  epoll_event events[64];
  for (;;) {
    int timeout_ms;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      timeout_ms = static_cast<int>(next_wait(Clock::now()).count());
    }
    const int count = epoll_wait(epoll_fd_, events, 64, timeout_ms);
    std::vector<std::unique_ptr<WaitingConnection>> ready;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wake_fd_) {
          uint64_t drained;
          (void)::read(wake_fd_, &drained, sizeof drained);
          continue;
        }
        if (auto connection = read_from(fd)) ready.push_back(std::move(connection));
      }
      expire(Clock::now());
    }
    for (auto& connection : ready) ready_(std::move(connection));
  }
}

}  // namespace lumra::bridge
