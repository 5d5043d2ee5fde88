// The bridge's HTTP serving in-process, with short limits: clients that
// trickle headers, hold idle connections or send oversized headers cost
// no workers and are closed; refused requests close their connection
// without holding a worker; a burst past the limits is queued or told to
// come back, never dropped; requests of one connection are answered in
// order.
#include "bridge/http_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "bridge/ipc_body.h"
#include "bridge/request_guard.h"
#include "raw_socket/raw_socket.h"

namespace lumra::bridge {
namespace {

using namespace std::chrono_literals;
using namespace raw_socket;

std::string get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Whether `done` comes true within `limit`.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit = 5s) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class BridgeHttpServerTest : public ::testing::Test {
 protected:
  void start(HttpLimits limits) {
    server = std::make_unique<BridgeHttpServer>(limits);
    server->Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    server->Get("/refused", [](const httplib::Request&, httplib::Response& res) {
      res.status = 403;
      res.set_content("no", "text/plain");
    });
    server->Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, "text/plain");
    });
    // Refused from the request line and headers alone, as the bridge's
    // guard does, with any body left unread.
    server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
      if (req.path != "/deny") return httplib::Server::HandlerResponse::Unhandled;
      res.status = 403;
      res.set_content("no", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    });
    server->Get("/wait", [this](const httplib::Request&, httplib::Response& res) {
      ++waiting_handlers;
      released.wait();
      res.set_content("waited", "text/plain");
    });
    int bound = server->bind_loopback(0);
    ASSERT_GT(bound, 0);
    port = static_cast<uint16_t>(bound);
    listener = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(1ms);
  }
  void TearDown() override {
    if (!server) return;
    release_waiting();
    server->stop();
    listener.join();
  }
  // One request on a fresh connection that the answer closes.
  std::string call(const std::string& path) {
    int fd = connect_to(port);
    send_all(fd, get(path, "Connection: close\r\n"));
    auto got = receive(fd);
    close(fd);
    return got.bytes;
  }

  void release_waiting() {
    if (!released_set.exchange(true)) release.set_value();
  }

  std::unique_ptr<BridgeHttpServer> server;
  std::thread listener;
  uint16_t port = 0;
  // "/wait" answers once the test lets it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> released_set{false};
  std::atomic<int> waiting_handlers{0};
};

// Whether the server still reads what this client sends (it lingers)
// rather than having closed its socket, which resets the connection.
bool server_still_reads(int fd) {
  if (!send_all(fd, std::string(1000, 'b'))) return false;
  std::this_thread::sleep_for(50ms);  // time for a reset to come back
  char sink[4096];
  for (;;) {
    ssize_t n = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n > 0) continue;
    return !(n < 0 && errno == ECONNRESET);
  }
}

// The header block of an answer (its status line and fields).
std::string head_of(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 2); }

TEST_F(BridgeHttpServerTest, HeadersTrickledPastTheirTimeAreCutOffWhileOthersAreServed) {
  HttpLimits limits;
  limits.lobby.header_time = 400ms;
  start(limits);
  std::vector<int> slow;
  for (int i = 0; i < 32; ++i) slow.push_back(connect_to(port));
  std::atomic<bool> stop{false};
  // One header byte every 20 ms to each: each wait is short, the phase is not.
  std::thread trickle([&] {
    const std::string request = get("/hello", "X-Pad: " + std::string(400, 'p') + "\r\n");
    for (size_t at = 0; at < request.size() && !stop; ++at) {
      for (int fd : slow) send_all(fd, request.substr(at, 1));
      std::this_thread::sleep_for(20ms);
    }
  });
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(call("/hello").ends_with("\r\n\r\nhi"));
  // Once the calls' own workers are done, none is busy with the slow clients.
  EXPECT_TRUE(eventually([&] { return server->busy_workers() == 0; })) << "slow clients took workers";
  for (int fd : slow) {
    auto got = receive(fd, 10s);
    EXPECT_TRUE(got.closed);
    EXPECT_TRUE(got.bytes.starts_with("HTTP/1.1 408")) << got.bytes;
    close(fd);
  }
  stop = true;
  trickle.join();
}

TEST_F(BridgeHttpServerTest, IdleConnectionsHoldNoWorkerAndEndAfterTheirIdleTime) {
  HttpLimits limits;
  limits.lobby.idle = 300ms;
  start(limits);
  std::vector<int> idle;
  for (int i = 0; i < 64; ++i) {
    int fd = connect_to(port);
    send_all(fd, get("/hello"));  // answered, then kept alive
    ASSERT_NE(receive(fd, 5s, 1).bytes.find("HTTP/1.1 200"), std::string::npos);
    idle.push_back(fd);
  }
  EXPECT_TRUE(call("/hello").ends_with("hi"));
  EXPECT_TRUE(eventually([&] { return server->busy_workers() == 0; })) << "idle connections took workers";
  for (int fd : idle) {
    auto got = receive(fd, 10s);
    EXPECT_TRUE(got.closed);
    close(fd);
  }
  EXPECT_EQ(server->waiting_connections(), 0u);
}

TEST_F(BridgeHttpServerTest, OversizedHeadersAreRefusedAndTheConnectionClosed) {
  HttpLimits limits;
  limits.lobby.header_bytes = 4096;
  start(limits);
  struct Case {
    const char* name;
    std::string request;
  };
  const Case cases[] = {
      {"one long line", "GET /hello HTTP/1.1\r\nX-Long: " + std::string(100000, 'x')},
      {"many short fields", [] {
         std::string r = "GET /hello HTTP/1.1\r\n";
         for (int i = 0; i < 2000; ++i) r += "X-" + std::to_string(i) + ": y\r\n";
         return r + "\r\n";
       }()},
  };
  for (const Case& c : cases) {
    int fd = connect_to(port);
    send_all(fd, c.request);
    auto got = receive(fd);
    EXPECT_TRUE(got.bytes.starts_with("HTTP/1.1 431")) << c.name << ": " << got.bytes.substr(0, 100);
    EXPECT_TRUE(got.closed) << c.name;
    close(fd);
  }
  EXPECT_TRUE(call("/hello").ends_with("hi"));
}

TEST_F(BridgeHttpServerTest, RequestsOfOneConnectionAreAnsweredInOrderAndARefusalEndsIt) {
  start({});
  int fd = connect_to(port);
  // Three requests in one write, the middle one with a body.
  send_all(fd, get("/hello") + "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nworld" +
                    get("/hello"));
  auto got = receive(fd, 2s);
  EXPECT_EQ(count(got.bytes, "HTTP/1.1 200"), 3) << got.bytes;
  EXPECT_LT(got.bytes.find("\r\n\r\nhi"), got.bytes.find("\r\n\r\nworld"));
  EXPECT_FALSE(got.closed);
  // A refused request is the connection's last: what follows is not read as a request.
  send_all(fd, get("/refused") + get("/hello"));
  got = receive(fd);
  EXPECT_TRUE(got.bytes.starts_with("HTTP/1.1 403")) << got.bytes;
  EXPECT_EQ(count(got.bytes, "HTTP/1.1 "), 1) << got.bytes;
  EXPECT_NE(got.bytes.find("Connection: close"), std::string::npos);
  EXPECT_TRUE(got.closed);
  close(fd);
}

TEST_F(BridgeHttpServerTest, PastTheWaitingLimitTheLongestWaitingConnectionGoes) {
  HttpLimits limits;
  limits.lobby.max_waiting = 8;
  limits.lobby.evict_after = 100ms;
  start(limits);
  std::vector<int> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(connect_to(port));
    send_all(held.back(), "G");
    std::this_thread::sleep_for(5ms);
  }
  // A ninth that sends its request at once is served; the first one is closed.
  EXPECT_TRUE(call("/hello").ends_with("hi"));
  EXPECT_TRUE(receive(held[0], 5s).closed);
  EXPECT_LE(server->waiting_connections(), 8u);
  for (int fd : held) close(fd);
}

TEST_F(BridgeHttpServerTest, ABurstPastTheWaitingLimitIsAnsweredWhole) {
  HttpLimits limits;
  limits.lobby.max_waiting = 8;
  limits.workers = 4;
  start(limits);
  // All connect first and send afterwards, as a page's many fetches do:
  // the early ones sit in the lobby with nothing sent yet when the later
  // ones arrive.
  std::vector<int> calls;
  for (int i = 0; i < 60; ++i) calls.push_back(connect_to(port));
  for (int fd : calls) ASSERT_GE(fd, 0);
  for (int fd : calls) send_all(fd, get("/hello", "Connection: close\r\n"));
  int answered = 0;
  for (int fd : calls) {
    auto got = receive(fd, 10s);
    answered += got.bytes.starts_with("HTTP/1.1 200") && got.bytes.ends_with("hi");
    close(fd);
  }
  EXPECT_EQ(answered, 60);
}

TEST_F(BridgeHttpServerTest, PastTheQueueBoundARequestIsToldToRetryAndTheQueuedOnesAreServed) {
  HttpLimits limits;
  limits.workers = 1;
  limits.kept_workers = 1;
  limits.max_queued = 2;
  start(limits);
  std::vector<int> calls;
  auto send_one = [&] {
    calls.push_back(connect_to(port));
    send_all(calls.back(), get("/wait", "Connection: close\r\n"));
  };
  send_one();  // takes the only worker
  ASSERT_TRUE(eventually([&] { return waiting_handlers == 1; }));
  send_one();
  send_one();
  ASSERT_TRUE(eventually([&] { return server->queued_requests() == 2; }));
  send_one();  // past the bound
  auto refused = receive(calls.back(), 5s);
  EXPECT_TRUE(refused.bytes.starts_with("HTTP/1.1 503")) << refused.bytes;
  EXPECT_NE(refused.bytes.find("\r\nRetry-After: 1\r\n"), std::string::npos) << refused.bytes;
  EXPECT_TRUE(refused.closed);
  release_waiting();
  for (int i = 0; i < 3; ++i) {
    auto got = receive(calls[i], 10s);
    EXPECT_TRUE(got.bytes.ends_with("\r\n\r\nwaited")) << i << ": " << got.bytes;
  }
  for (int fd : calls) close(fd);
}

TEST_F(BridgeHttpServerTest, RefusedConnectionsLingerWithoutHoldingAWorker) {
  HttpLimits limits;
  limits.workers = 1;
  limits.kept_workers = 1;
  limits.lobby.linger = 30s;  // far longer than the test
  start(limits);
  // Refused clients that neither read nor close: each keeps sending a body.
  std::vector<int> refused;
  for (int i = 0; i < 6; ++i) {
    refused.push_back(connect_to(port));
    send_all(refused.back(), "POST /deny HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\npart");
  }
  for (int fd : refused) EXPECT_TRUE(read_some(fd, 5s).starts_with("HTTP/1.1 403"));
  // The one worker is free while all six still linger.
  int fd = connect_to(port);
  send_all(fd, get("/hello", "Connection: close\r\n"));
  EXPECT_TRUE(receive(fd, 5s).bytes.ends_with("hi"));
  close(fd);
  EXPECT_EQ(server->lingering_connections(), 6u);
  for (int r : refused) EXPECT_TRUE(server_still_reads(r)) << "closed before its linger ended";
  for (int r : refused) close(r);
  // A client that closes ends its linger at once.
  EXPECT_TRUE(eventually([&] { return server->lingering_connections() == 0; }));
}

TEST_F(BridgeHttpServerTest, AnAnswerThatEndsItsConnectionSaysSoOnceAndOffersNoKeepAlive) {
  HttpLimits limits;
  limits.lobby.header_bytes = 4096;
  start(limits);
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"refused by its handler", get("/refused"), "403"},
      {"refused before routing, its body unread", "POST /deny HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 9\r\n\r\n", "403"},
      {"refused and asked to close", get("/refused", "Connection: close\r\n"), "403"},
      {"no such route", get("/nowhere"), "404"},
      {"a garbled request line", "GARBLED\r\n\r\n", "400"},
      {"headers too large", "GET /hello HTTP/1.1\r\nX-Long: " + std::string(5000, 'x'), "431"},
      {"served, then closed as asked", get("/hello", "Connection: close\r\n"), "200"},
  };
  for (const Case& c : cases) {
    int fd = connect_to(port);
    send_all(fd, c.request);
    auto got = receive(fd);
    const std::string head = head_of(got.bytes);
    EXPECT_TRUE(head.starts_with(std::string("HTTP/1.1 ") + c.status)) << c.name << ": " << head;
    EXPECT_EQ(count(head, "\r\nConnection: close\r\n"), 1) << c.name << ": " << head;
    EXPECT_EQ(head.find("Keep-Alive"), std::string::npos) << c.name << ": " << head;
    EXPECT_TRUE(got.closed) << c.name;
    close(fd);
  }
  // An answer that keeps its connection offers keep-alive and no close.
  int fd = connect_to(port);
  send_all(fd, get("/hello"));
  const std::string kept = head_of(receive(fd, 1s).bytes);
  EXPECT_NE(kept.find("\r\nKeep-Alive: "), std::string::npos) << kept;
  EXPECT_EQ(kept.find("Connection: close"), std::string::npos) << kept;
  close(fd);
}

TEST(RequestGuard, HostOriginAndTokenByRoute) {
  const std::string token(64, 'a');
  const uint16_t port = 4242;
  struct Case {
    const char* name;
    RequestHead head;
    int status;  // 0: goes on
  };
  // RequestHead only views its texts: each one lives here for the whole table.
  const std::string bearer = "Bearer " + token, bearer_prefix = "Bearer " + token.substr(0, 63);
  const std::string wrong_token(64, 'b');
  const Case cases[] = {
      {"the interface needs no token", {"GET", "/", "127.0.0.1:4242", std::nullopt, "", std::nullopt}, 0},
      {"localhost by name", {"GET", "/chat", "LocalHost:4242", std::nullopt, "", std::nullopt}, 0},
      {"a command with the token", {"POST", "/ipc/get_notes", "127.0.0.1:4242", "http://127.0.0.1:4242", bearer, std::nullopt}, 0},
      {"a command without it", {"POST", "/ipc/get_notes", "127.0.0.1:4242", std::nullopt, "", std::nullopt}, 401},
      {"a command with it in the query", {"POST", "/ipc/get_notes", "127.0.0.1:4242", std::nullopt, "", token}, 401},
      {"events with it in the query", {"GET", "/events", "127.0.0.1:4242", std::nullopt, "", token}, 0},
      {"events with a wrong one", {"GET", "/events", "127.0.0.1:4242", std::nullopt, "", wrong_token}, 401},
      {"a rebound name", {"GET", "/", "evil.example:4242", std::nullopt, "", std::nullopt}, 403},
      {"a repeated Host", {"GET", "/", "", std::nullopt, "", std::nullopt}, 403},
      {"another port", {"GET", "/", "127.0.0.1:4243", std::nullopt, "", std::nullopt}, 403},
      {"a foreign origin", {"POST", "/ipc/x", "127.0.0.1:4242", "http://evil.example", bearer, std::nullopt}, 403},
      {"an opaque origin", {"GET", "/", "127.0.0.1:4242", "null", "", std::nullopt}, 403},
      {"a repeated origin", {"GET", "/", "127.0.0.1:4242", "", "", std::nullopt}, 403},
      {"a token prefix", {"POST", "/ipc/x", "127.0.0.1:4242", std::nullopt, bearer_prefix, std::nullopt}, 401},
      {"a POST elsewhere", {"POST", "/", "127.0.0.1:4242", std::nullopt, "", std::nullopt}, 404},
      {"a PUT", {"PUT", "/ipc/x", "127.0.0.1:4242", std::nullopt, bearer, std::nullopt}, 405},
  };
  for (const Case& c : cases) {
    auto refusal = refuse_request(c.head, port, token);
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.name;
  }
}

TEST(IpcBody, BytesJsonAndTheirErrors) {
  auto bytes = read_ipc_payload("application/octet-stream", std::string("\0\x01[", 3));
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->is_bytes());
  auto empty = read_ipc_payload("application/json", "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::get<nlohmann::json>(empty->body), nlohmann::json::object());
  auto object = read_ipc_payload("", R"({"limit":5})");
  ASSERT_TRUE(object);
  EXPECT_EQ(std::get<nlohmann::json>(object->body)["limit"], 5);
  EXPECT_EQ(read_ipc_payload("application/json", "{not json").error(), "invalid JSON body: not valid JSON");
  const std::string deep = R"({"value":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(read_ipc_payload("application/json", deep).error(), "invalid JSON body: nested deeper than 512 levels");
  // Raw bytes are never read as JSON, however they look.
  EXPECT_TRUE(read_ipc_payload("application/octet-stream", deep));
}

}  // namespace
}  // namespace lumra::bridge
