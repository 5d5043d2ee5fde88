#pragma once
// Where the bridge's connections wait, without a thread of their own,
// until the whole header block of their next request has arrived: new
// connections, and kept-alive ones between requests. One thread watches
// them all (epoll). A connection whose header phase outlasts its time or
// size, or that stays idle too long, is closed here; only a connection
// with a complete header block in hand goes on to a worker. So clients
// that trickle their headers or hold idle connections cost a socket and a
// small buffer each, never a worker.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace lumra::bridge {

struct LobbyLimits {
  std::chrono::milliseconds header_time{10'000};  // from a request's first byte to its blank line
  std::size_t header_bytes = 64 * 1024;           // request line and header fields
  std::chrono::milliseconds idle{5'000};          // waiting for the first byte of a request
  std::size_t max_waiting = 512;                  // past it the longest-waiting one is closed
};

// One client connection while no worker serves it. Closing it closes the socket.
struct WaitingConnection {
  using Clock = std::chrono::steady_clock;
  explicit WaitingConnection(int socket) : fd(socket) {}
  ~WaitingConnection();
  WaitingConnection(const WaitingConnection&) = delete;
  WaitingConnection& operator=(const WaitingConnection&) = delete;
  // Gives the socket up (the caller closes it).
  int release();

  int fd;
  std::string bytes;                 // read and not yet consumed
  Clock::time_point since;           // when it began to wait
  Clock::time_point request_started; // first byte of the request being read
  bool request_begun = false;
  std::size_t served = 0;            // requests answered on it so far
};

class ConnectionLobby {
 public:
  using Ready = std::function<void(std::unique_ptr<WaitingConnection>)>;

  ConnectionLobby(LobbyLimits limits, Ready ready);
  ~ConnectionLobby();
  ConnectionLobby(const ConnectionLobby&) = delete;
  ConnectionLobby& operator=(const ConnectionLobby&) = delete;

  // A new connection; its request (if any) starts now.
  void admit(int fd);
  // A connection whose answer went out, waiting for its next request (some
  // of which may already be in `bytes`).
  void readmit(std::unique_ptr<WaitingConnection> connection);
  // Closes every waiting connection; later ones are closed on arrival.
  void stop();

  std::size_t waiting() const;

 private:
  void enter(std::unique_ptr<WaitingConnection> connection);
  void loop();
  // With the lock held; answers the connection when it is ready.
  std::unique_ptr<WaitingConnection> read_from(int fd);
  void expire(WaitingConnection::Clock::time_point now);
  std::chrono::milliseconds next_wait(WaitingConnection::Clock::time_point now) const;
  WaitingConnection::Clock::time_point deadline_of(const WaitingConnection& c) const;

  const LobbyLimits limits_;
  const Ready ready_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::unordered_map<int, std::unique_ptr<WaitingConnection>> waiting_;
  std::thread thread_;
};

// The header block is complete: a line feed followed by an empty line.
bool header_complete(const std::string& bytes);

}  // namespace lumra::bridge
