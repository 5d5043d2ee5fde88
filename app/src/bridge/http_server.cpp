#include "bridge/http_server.h"

#include <sys/socket.h>

#include <climits>

namespace lumra::bridge {

// The library hands each accepted socket to its task queue; this one only
// seats it in the lobby, on the accepting thread, and at shutdown stops
// the lobby and the workers.
class BridgeHttpServer::HandOff : public httplib::TaskQueue {
 public:
  explicit HandOff(BridgeHttpServer& server) : server_(server) {}
  void enqueue(std::function<void()> seat) override { seat(); }
  void shutdown() override {
    server_.lobby_.stop();
    server_.pool_.shutdown();
  }

 private:
  BridgeHttpServer& server_;
};

BridgeHttpServer::BridgeHttpServer(HttpLimits limits)
    : limits_(limits),
      pool_({.max_threads = limits.workers,
             .kept_idle = limits.kept_workers,
             .start_kept = true,
             .at_stop = platform::AtStop::kDrop}),
      lobby_(limits.lobby, [this](std::unique_ptr<WaitingConnection> connection) { queue(std::move(connection)); }) {
  new_task_queue = [this] { return new HandOff(*this); };
  set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.lobby.idle).count());
  set_keep_alive_max_count(limits.keep_alive_requests);
  // Any error answer is its connection's last: the request's body may be
  // unread. A last answer says so once, without the keep-alive terms the
  // library adds to every answer it does not close itself.
  set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status >= 400) common::close_after_response(res);
    if (common::closing_after_response() || res.get_header_value("Connection") == "close") {
      res.headers.erase("Keep-Alive");
      res.headers.erase("Connection");
      res.set_header("Connection", "close");
    }
  });
  set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening_ = sock;
  });
}

BridgeHttpServer::~BridgeHttpServer() {
  lobby_.stop();
  pool_.shutdown();
}

int BridgeHttpServer::bind_loopback(uint16_t port) {
  const int bound = port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
  // The library listens with a backlog of 5; the system caps a larger one
  // at its own maximum.
  if (bound > 0 && listening_ >= 0) ::listen(listening_, INT_MAX);
  return bound;
}

bool BridgeHttpServer::process_and_close_socket(socket_t sock) {
  lobby_.admit(sock);
  return true;
}

void BridgeHttpServer::queue(std::unique_ptr<WaitingConnection> connection) {
  if (pool_.queued() >= limits_.max_queued)
    return lobby_.turn_away(std::move(connection), "503 Service Unavailable", "Retry-After: 1\r\n");
  auto held = std::make_shared<std::unique_ptr<WaitingConnection>>(std::move(connection));
  pool_.spawn([this, held] { serve(std::move(*held)); });
}

void BridgeHttpServer::serve(std::unique_ptr<WaitingConnection> connection) {
  common::StreamLimits stream_limits;
  stream_limits.header_time = limits_.lobby.header_time;
  stream_limits.header_bytes = limits_.lobby.header_bytes;
  stream_limits.read_timeout = limits_.read_timeout;
  stream_limits.write_timeout = limits_.write_timeout;
  common::ConnectionStream stream(connection->fd, stream_limits, std::move(connection->bytes));
  connection->bytes.clear();
  stream.begin_header(connection->request_started);

  common::closing_after_response() = false;
  bool closed = false;
  const bool last = connection->served + 1 >= limits_.keep_alive_requests;
  const bool answered =
      process_request(stream, last, closed, [&stream](httplib::Request&) { stream.end_header(); });
  ++connection->served;
  const bool refused = stream.in_header() || common::closing_after_response();
  if (answered && !closed && !refused && !last && svr_sock_ != INVALID_SOCKET) {
    connection->bytes = stream.take_buffered();
    lobby_.readmit(std::move(connection));
  } else if (refused) {
    lobby_.linger(connection->release());  // on the lobby's thread: the worker is free at once
  }
}

}  // namespace lumra::bridge
