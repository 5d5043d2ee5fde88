/*
 * Multiplexes many sockets on one epoll thread until each has a full header block or runs out of
 * time. A socket sits in one of two maps keyed by descriptor, one for connections still sending
 * headers and one for refused ones being drained, and a single mutex guards both. Callers register
 * a socket and wake the thread, which reads, expires and passes finished connections to the
 * callback. The callback runs with the mutex released, sometimes on the caller's own thread, so it
 * may hand connections back.
 */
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
void tell(int fd, std::string_view status_line, std::string_view headers = "") {
  // Sent without blocking, because callers may hold the lobby mutex and a full socket buffer would
  // stall the other connections; MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE.
  std::string answer = "HTTP/1.1 " + std::string(status_line) + "\r\n" + std::string(headers) +
                       "Connection: close\r\nContent-Length: 0\r\n\r\n";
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

void ConnectionLobby::wake() {
  uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

// Must not run on the lobby's own thread, which it joins. A second call finds nothing left to join
// or close, so the destructor may follow an explicit stop.
void ConnectionLobby::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  wake();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  waiting_.clear();
  for (const auto& [fd, linger] : lingering_) ::close(fd);
  lingering_.clear();
}

std::size_t ConnectionLobby::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

std::size_t ConnectionLobby::lingering() const {
  std::lock_guard lock(mutex_);
  return lingering_.size();
}

void ConnectionLobby::admit(int fd) {
  auto connection = std::make_unique<WaitingConnection>(fd);
  connection->since = connection->request_started = Clock::now();
  connection->request_begun = true;  // a new connection's header phase runs from its accept
  enter(std::move(connection), true);
}

void ConnectionLobby::readmit(std::unique_ptr<WaitingConnection> connection) {
  connection->since = connection->request_started = Clock::now();
  // Leftover bytes mean the next request has begun and gets the header deadline; an empty buffer
  // gets the idle one.
  connection->request_begun = !connection->bytes.empty();
  enter(std::move(connection), false);
}

bool ConnectionLobby::make_room(Clock::time_point now, ReadyList& ready) {
  auto oldest = std::min_element(waiting_.begin(), waiting_.end(),
                                 [](const auto& a, const auto& b) { return a.second->since < b.second->since; });
  if (oldest == waiting_.end()) return false;
  const int fd = oldest->first;
  const bool may_go = now - oldest->second->since >= limits_.evict_after;
  // Its header block may be in the socket already: then it is served, not dropped.
  const std::size_t before = waiting_.size();
  if (auto complete = read_from(fd)) {
    ready.push_back(std::move(complete));
    return true;
  }
  // A null result covers both still incomplete and closed, so the map size tells them apart.
  if (waiting_.size() < before) return true;  // it went while being read
  if (!may_go) return false;
  // Still in its header phase after waiting this long: it gives way.
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  waiting_.erase(fd);
  return true;
}

void ConnectionLobby::enter(std::unique_ptr<WaitingConnection> connection, bool wait) {
  if (header_complete(connection->bytes)) return ready_(std::move(connection));
  ReadyList ready;
  {
    std::unique_lock lock(mutex_);
    while (!stopping_ && !waiting_.empty() && waiting_.size() >= limits_.max_waiting) {
      if (make_room(Clock::now(), ready)) continue;
      if (!wait) break;
      // Everyone here is newer than `evict_after`: the oldest may give way
      // once it is that old, unless it leaves sooner.
      auto oldest = std::min_element(waiting_.begin(), waiting_.end(), [](const auto& a, const auto& b) {
        return a.second->since < b.second->since;
      });
      // The wait releases the mutex so the loop can free places, and each wake-up rechecks from
      // the top. With the default second, an oldest entry from 12.0 s sets the limit at 13.0 s.
      room_.wait_until(lock, oldest->second->since + limits_.evict_after);
    }
    if (stopping_) return;  // closed on leaving
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = connection->fd;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, connection->fd, &event) == 0)
      waiting_[connection->fd] = std::move(connection);
  }
  wake();  // its deadline may be the nearest now
  for (auto& complete : ready) ready_(std::move(complete));
}

void ConnectionLobby::turn_away(std::unique_ptr<WaitingConnection> connection, std::string_view status_line,
                                std::string_view headers) {
  tell(connection->fd, status_line, headers);
  // release() takes the descriptor out before the object is destroyed, or its destructor would
  // close the socket that is to linger.
  linger(connection->release());
}

void ConnectionLobby::linger(int fd) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    start_lingering(fd);
  }
  wake();
}

// Shutting down only the sending side ends the stream after the answer, while the client's
// remaining bytes can still be read.
void ConnectionLobby::start_lingering(int fd) {
  ::shutdown(fd, SHUT_WR);
  if (!lingering_.empty() && lingering_.size() >= limits_.max_lingering) {
    auto oldest = std::min_element(lingering_.begin(), lingering_.end(),
                                   [](const auto& a, const auto& b) { return a.second.until < b.second.until; });
    end_lingering(oldest->first);
  }
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = fd;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
    ::close(fd);
    return;
  }
  lingering_[fd] = Lingering{Clock::now() + limits_.linger, 0};
}

void ConnectionLobby::end_lingering(int fd) {
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  lingering_.erase(fd);
  ::close(fd);
}

void ConnectionLobby::drain_lingering(int fd) {
  auto it = lingering_.find(fd);
  if (it == lingering_.end()) return;
  char sink[16384];
  for (;;) {
    ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) return end_lingering(fd);  // the client closed too, or broke off
    it->second.dropped += static_cast<std::size_t>(n);
    if (it->second.dropped >= limits_.linger_bytes) return end_lingering(fd);
  }
}

// A request's deadline is fixed at its start, so trickled bytes do not extend it: by default one
// begun at 3 s ends at 13 s, while a connection idle since 3 s ends at 8 s.
Clock::time_point ConnectionLobby::deadline_of(const WaitingConnection& c) const {
  return c.request_begun ? c.request_started + limits_.header_time : c.since + limits_.idle;
}

std::chrono::milliseconds ConnectionLobby::next_wait(Clock::time_point now) const {
  auto nearest = now + std::chrono::seconds(60);
  for (const auto& [fd, c] : waiting_) nearest = std::min(nearest, deadline_of(*c));
  for (const auto& [fd, l] : lingering_) nearest = std::min(nearest, l.until);
  // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the deadline. The clamp below
  // keeps an overdue deadline from giving a negative timeout, and epoll_wait takes -1 as forever.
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
    // With the default limit of 65,536 and 65,530 bytes held, room is 7. The inner min keeps the
    // unsigned subtraction from wrapping, so room is at least 1 and a zero result from recv still
    // means the client closed.
    ssize_t n = ::recv(fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return nullptr;
    if (n <= 0) return drop();  // closed by the client, or broken
    if (!c.request_begun) {
      c.request_begun = true;
      c.request_started = Clock::now();
    }
    // The three-byte terminator can be split across reads, so the search backs up two bytes: with
    // 100 held it starts at 98.
    const std::size_t scan_from = c.bytes.size() < 2 ? 0 : c.bytes.size() - 2;
    c.bytes.append(chunk, static_cast<std::size_t>(n));
    if (c.bytes.find("\n\r\n", scan_from) != std::string::npos) {
      epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
      // Ownership moves out before the erase, which would otherwise destroy the connection and
      // close its socket.
      auto ready = std::move(it->second);
      waiting_.erase(it);
      return ready;
    }
    // Tested after the search, because bytes past the blank line may already belong to the body.
    if (c.bytes.size() > limits_.header_bytes) {
      tell(fd, "431 Request Header Fields Too Large");
      return drop();
    }
  }
}

// A connection that has sent nothing closes silently, even though a new one counts as begun from
// its accept; only partial bytes earn the 408.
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
  std::vector<int> done;
  for (const auto& [fd, l] : lingering_)
    if (now >= l.until) done.push_back(fd);
  for (int fd : done) end_lingering(fd);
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
    // Sleeps without the mutex. A socket added after the timeout was computed is already
    // registered, and its wake() makes this return at once, so the next pass takes its deadline
    // into account.
    const int count = epoll_wait(epoll_fd_, events, 64, timeout_ms);
    ReadyList ready;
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
        if (lingering_.contains(fd)) {
          drain_lingering(fd);
          continue;
        }
        // Another thread may have evicted this socket since the wait returned; a descriptor found
        // in neither map then yields null.
        if (auto connection = read_from(fd)) ready.push_back(std::move(connection));
      }
      expire(Clock::now());
    }
    room_.notify_all();
    for (auto& connection : ready) ready_(std::move(connection));
  }
}

}  // namespace lumra::bridge
