#pragma once
// cpp-httplib's server as the bridge runs it. The library reads a
// connection's headers on a worker thread with a wait limit per read
// only, so clients that trickle header bytes or keep idle connections
// open hold every worker; here connections wait in a lobby without a
// thread until a whole header block is in, then one request at a time
// runs on a worker of a bounded pool, and a connection goes back to the
// lobby between requests. An error answer, or a response marked with
// common::close_after_response, ends its connection. A request whose
// header block is in is never dropped: it waits for a worker, or, past
// `max_queued`, is answered 503 with "Retry-After".
#include <algorithm>
#include <cstdint>
#include <thread>

#include <httplib.h>

#include "bridge/connection_lobby.h"
#include "common/http_stream.h"
#include "platform/elastic_pool.h"

namespace lumra::bridge {

struct HttpLimits {
  LobbyLimits lobby;
  std::chrono::milliseconds read_timeout{10'000};   // each wait for body bytes
  std::chrono::milliseconds write_timeout{10'000};  // each wait to write
  std::size_t keep_alive_requests = 100;            // per connection
  // Requests with their header block in, waiting for a worker. A burst of
  // a thousand calls at once fits; a flood past it is told to come back.
  std::size_t max_queued = 4096;
  // Requests served at once (the worker threads); more wait their turn.
  // Far more threads than cores only contend: a burst of calls is
  // answered sooner by fewer.
  std::size_t workers = 48;
  // Workers that start with the server and stay while it idles; the rest
  // start when a burst finds these busy and end 10 s after it. Up to four
  // (no more than the cores, at least two) serve the interface's usual
  // traffic, a page's handful of calls at once (the event stream holds
  // none), without a thread being started for it; an idle headless run
  // then holds about 7 threads plus these, within cores + 8.
  std::size_t kept_workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
};

class BridgeHttpServer : public httplib::Server {
 public:
  explicit BridgeHttpServer(HttpLimits limits = {});
  ~BridgeHttpServer() override;

  // Binds 127.0.0.1 (port 0: any free one) and listens with the largest
  // backlog the system allows, so a burst of connections is queued rather
  // than dropped; the port, or -1.
  int bind_loopback(uint16_t port);

  std::size_t waiting_connections() const { return lobby_.waiting(); }
  std::size_t busy_workers() const { return pool_.busy(); }
  std::size_t lingering_connections() const { return lobby_.lingering(); }
  std::size_t queued_requests() const { return pool_.queued(); }

 private:
  class HandOff;
  bool process_and_close_socket(socket_t sock) override;
  void serve(std::unique_ptr<WaitingConnection> connection);
  void queue(std::unique_ptr<WaitingConnection> connection);

  const HttpLimits limits_;
  int listening_ = -1;
  // The workers, taking requests whose header block has arrived in order.
  // The kept ones start with the server: creating threads in the middle of
  // a burst of connections delays its answers. Only requests in progress
  // take a worker; connections that wait for a request wait in the lobby.
  // At shutdown the requests that have not started are dropped.
  platform::ElasticPool pool_;
  ConnectionLobby lobby_;  // after the pool: it hands connections to it
};

}  // namespace lumra::bridge
