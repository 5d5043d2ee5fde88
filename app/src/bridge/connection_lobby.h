#pragma once
// Where the bridge's connections wait, without a thread of their own,
// until the whole header block of their next request has arrived: new
// connections, and kept-alive ones between requests. One thread watches
// them all (epoll). A connection whose header phase outlasts its time or
// size, or that stays idle too long, is closed here; only a connection
// with a complete header block in hand goes on to a worker. So clients
// that trickle their headers or hold idle connections cost a socket and a
// small buffer each, never a worker. The same thread also sees refused
// connections through their lingering close, so that costs no worker
// either.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lumra::bridge {

struct LobbyLimits {
  std::chrono::milliseconds header_time{10'000};  // from a request's first byte to its blank line
  std::size_t header_bytes = 64 * 1024;           // request line and header fields
  std::chrono::milliseconds idle{5'000};          // waiting for the first byte of a request
  // Past it a new connection waits in the listen backlog until one here
  // leaves: its header block completes, or it has waited `evict_after` and
  // gives way. A burst of calls is thus queued, while clients that hold
  // connections without using them are pushed out by new ones.
  std::size_t max_waiting = 512;
  std::chrono::milliseconds evict_after{1'000};
  // A refused connection: its answer is sent, then what still comes is
  // read and dropped for this long (or up to `linger_bytes`) before it is
  // closed, so the close does not reset it and lose the answer. Past
  // `max_lingering` the oldest is closed at once.
  std::chrono::milliseconds linger{500};
  std::size_t linger_bytes = 1 << 20;
  std::size_t max_lingering = 1024;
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

  // A new connection; its request (if any) starts now. While the lobby is
  // full this waits, up to `evict_after`, for one to leave.
  void admit(int fd);
  // A connection whose answer went out, waiting for its next request (some
  // of which may already be in `bytes`).
  void readmit(std::unique_ptr<WaitingConnection> connection);
  // Sends `status_line` (with `headers`, each ending in CRLF) as the
  // connection's last answer and lingers it closed.
  void turn_away(std::unique_ptr<WaitingConnection> connection, std::string_view status_line,
                 std::string_view headers = "");
  // Ends a connection whose answer went out but whose request may still be
  // arriving (see LobbyLimits::linger).
  void linger(int fd);
  // Closes every waiting connection; later ones are closed on arrival.
  void stop();

  std::size_t waiting() const;
  std::size_t lingering() const;

 private:
  struct Lingering {
    WaitingConnection::Clock::time_point until;
    std::size_t dropped = 0;
  };
  using ReadyList = std::vector<std::unique_ptr<WaitingConnection>>;

  // `wait`: while full, wait for room (new connections) or go in over the
  // limit (kept-alive ones, on a worker that must not wait).
  void enter(std::unique_ptr<WaitingConnection> connection, bool wait);
  // With the lock held: frees a place if the longest-waiting connection
  // has its header block (it goes to `ready`), has gone, or may give way.
  bool make_room(WaitingConnection::Clock::time_point now, ReadyList& ready);
  void loop();
  // With the lock held; answers the connection when it is ready.
  std::unique_ptr<WaitingConnection> read_from(int fd);
  void expire(WaitingConnection::Clock::time_point now);
  void start_lingering(int fd);                 // lock held
  void drain_lingering(int fd);                 // lock held
  void end_lingering(int fd);                   // lock held
  void wake();
  std::chrono::milliseconds next_wait(WaitingConnection::Clock::time_point now) const;
  WaitingConnection::Clock::time_point deadline_of(const WaitingConnection& c) const;

  const LobbyLimits limits_;
  const Ready ready_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable room_;  // a waiting connection left
  bool stopping_ = false;
  std::unordered_map<int, std::unique_ptr<WaitingConnection>> waiting_;
  std::unordered_map<int, Lingering> lingering_;
  std::thread thread_;
};

// The header block is complete: a line feed followed by an empty line.
bool header_complete(const std::string& bytes);

}  // namespace lumra::bridge
