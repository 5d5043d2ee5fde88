// The real `lumra-ai --headless` under hostile local input: deeply nested
// arguments, held connections of every kind, oversized bodies. It answers
// plainly, keeps serving the interface's calls and stays up.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "test_support/app_process.h"
#include "raw_socket/raw_socket.h"

namespace lumra::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using namespace raw_socket;

class HostileBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);  // the bridge hangs up on uploads it refuses
    app = std::make_unique<AppProcess>();
  }

  httplib::Result post(const std::string& command, const std::string& body, const std::string& type = "application/json",
                       time_t read_seconds = 10) {
    httplib::Client client("127.0.0.1", app->port());
    // Far beyond any answer's time, even on a loaded machine: a call that
    // takes this long was kept waiting by other connections.
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(read_seconds, 0);
    return client.Post(("/ipc/" + command).c_str(), {{"Authorization", "Bearer " + app->token()}}, body, type.c_str());
  }
  // A call of the interface: answered with the bridge's envelope.
  bool answers() {
    auto res = post("model_startup_status", "{}");
    return res && res->status == 200 && json::parse(res->body).value("ok", false);
  }
  long resident_kb() {
    std::ifstream status("/proc/" + std::to_string(app->pid()) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
  }

  std::unique_ptr<AppProcess> app;
};

TEST_F(HostileBridge, NestedArgumentsOfEveryKindAreRefusedAndTheProcessStaysUp) {
  // One command for each argument kind, with the arguments before it valid,
  // so that the nested value is the one read.
  const std::pair<const char*, const char*> by_kind[] = {
      {"cancel_chat", R"({"tabId":%})"},                                   // text
      {"get_documents", R"({"scopeId":%})"},                               // text?
      {"set_auto_update", R"({"enabled":%})"},                             // bool
      {"reward_export_unsynced", R"({"limit":1,"markSynced":%})"},         // bool?
      {"get_notes", R"({"limit":%})"},                                     // u32?
      {"diag_read", R"({"limit":%})"},                                     // u64?
      {"kv_set", R"({"namespace":"n","key":"k","value":%})"},              // json
      {"save_user_data", R"({"data":%})"},                                 // json
      {"create_presentation", R"({"title":"t","data":%})"},                // json
      {"update_presentation", R"({"id":"p","data":%})"},                   // json?
      {"save_research_entry", R"({"entryId":"e","tags":%})"},              // texts?
      {"save_library_items", R"({"items":%})"},                            // jsons
      {"model_notes_set", R"({"context":"c","tasks":%})"},                 // jsons
      {"diag_log", R"({"entry":%})"},                                      // record
      {"apply_image_edits", R"({"imageBase64":"","operations":%})"},       // list of records
  };
  auto fill = [](std::string body, const std::string& value) { return body.replace(body.find('%'), 1, value); };
  const json refused = {{"ok", false}, {"error", "invalid JSON body: nested deeper than 512 levels"}};
  for (size_t levels : {1000u, 52000u, 200000u}) {
    for (const std::string& open : {std::string("["), std::string("{"), std::string("[{")}) {
      const std::string value = nested(levels, open);
      for (const auto& [command, body] : by_kind) {
        const std::string label = std::string(command) + " " + std::to_string(levels) + " " + open;
        auto res = post(command, fill(body, value));
        ASSERT_TRUE(res) << label << ": no answer, the process died";
        EXPECT_EQ(res->status, 400) << label;
        EXPECT_EQ(json::parse(res->body), refused) << label;
      }
    }
  }
  EXPECT_TRUE(answers());
  // Up to the limit a value reaches its command (the object is one level).
  auto stored = post("kv_set", R"({"namespace":"t","key":"deep","value":)" + nested(511, "[{") + "}");
  ASSERT_TRUE(stored);
  EXPECT_EQ(json::parse(stored->body)["ok"], true) << stored->body.substr(0, 300);
  auto read = post("kv_get", R"({"namespace":"t","key":"deep"})");
  ASSERT_TRUE(read);
  EXPECT_EQ(json::parse(read->body)["value"], json::parse(nested(511, "[{")));
  // Raw bytes are never read as JSON.
  auto bytes = post("cancel_chat", nested(100000, "["), "application/octet-stream");
  ASSERT_TRUE(bytes);
  EXPECT_NE(json::parse(bytes->body)["error"].get<std::string>().find("used a bytes payload"), std::string::npos);
}

TEST_F(HostileBridge, HeldConnectionsOfEveryKindDoNotKeepCallsFromBeingAnswered) {
  const uint16_t port = app->port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // 128 clients that send their header a byte at a time...
  std::vector<int> slow;
  for (int i = 0; i < 128; ++i) slow.push_back(connect_to(port));
  std::atomic<bool> stop{false};
  // Their header never ends while the test runs.
  std::thread trickle([&] {
    const std::string start = "GET / HTTP/1.1\r\n" + host + "X-Pad: ";
    for (size_t at = 0; !stop; ++at) {
      for (int fd : slow) send_all(fd, at < start.size() ? start.substr(at, 1) : "p");
      std::this_thread::sleep_for(50ms);
    }
  });
  // ...128 kept-alive connections left idle after an answered request...
  std::vector<int> idle;
  for (int i = 0; i < 128; ++i) {
    int fd = connect_to(port);
    send_all(fd, "GET /favicon.svg HTTP/1.1\r\n" + host + "\r\n");
    idle.push_back(fd);
  }
  // ...and 16 open event streams.
  std::vector<int> streams;
  for (int i = 0; i < 16; ++i) {
    int fd = connect_to(port);
    send_all(fd, "GET /events?token=" + app->token() + " HTTP/1.1\r\n" + host + "\r\n");
    streams.push_back(fd);
  }
  for (int fd : idle) ASSERT_TRUE(read_some(fd, 5s).starts_with("HTTP/1.1 200"));
  for (int fd : streams) {
    std::string got = read_some(fd, 5s);
    for (int i = 0; i < 10 && got.find(": connected") == std::string::npos; ++i) got += read_some(fd, 500ms);
    ASSERT_NE(got.find(": connected"), std::string::npos) << got;
  }

  // The interface's calls are answered meanwhile, each on its own
  // connection, while every one of those connections is still held.
  int answered = 0;
  for (int i = 0; i < 20; ++i) answered += answers();
  EXPECT_EQ(answered, 20);
  int held = 0;
  for (auto* group : {&slow, &idle, &streams})
    for (int fd : *group) held += still_open(fd);
  EXPECT_EQ(held, 128 + 128 + 16) << "the calls were answered only once other connections had gone";
  // Past the bound of 16 streams a stream is refused plainly.
  std::vector<int> more;
  std::string refusal;
  for (int i = 0; i < 16 && refusal.empty(); ++i) {
    int fd = connect_to(port);
    send_all(fd, "GET /events?token=" + app->token() + " HTTP/1.1\r\n" + host + "\r\n");
    std::string got = read_some(fd, 5s);
    if (got.starts_with("HTTP/1.1 503")) refusal = got + receive(fd, 5s).bytes;
    more.push_back(fd);
  }
  EXPECT_EQ(more.size(), 1u);
  EXPECT_NE(refusal.find("Too many event streams"), std::string::npos) << refusal;
  EXPECT_TRUE(answers());

  stop = true;
  trickle.join();
  for (auto* group : {&slow, &idle, &streams, &more})
    for (int fd : *group) close(fd);
  EXPECT_TRUE(answers());
}

TEST_F(HostileBridge, AThousandCallsAtOnceAreEveryOneAnswered) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(app->port()) + "\r\n";
  const std::string call = "POST /ipc/model_startup_status HTTP/1.1\r\n" + host + "Authorization: Bearer " +
                           app->token() + "\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}";
  // Every connection is made before any request is sent.
  std::vector<int> calls;
  for (int i = 0; i < 1000; ++i) calls.push_back(connect_to(app->port()));
  for (int fd : calls) ASSERT_GE(fd, 0);
  for (int fd : calls) send_all(fd, call);
  int answered = 0;
  for (int fd : calls) {
    auto got = receive(fd, 10s);
    answered += got.bytes.starts_with("HTTP/1.1 200") && got.bytes.find("\"ok\":true") != std::string::npos;
    close(fd);
  }
  EXPECT_EQ(answered, 1000);
}

TEST_F(HostileBridge, RefusedClientsThatHoldTheirConnectionsDoNotDelayCalls) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(app->port()) + "\r\n";
  // Without the token, announcing a body they never finish, and never closing.
  const std::string refused = "POST /ipc/get_notes HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n{\"a\":";
  std::vector<int> held;
  for (int i = 0; i < 1000; ++i) {
    held.push_back(connect_to(app->port()));
    send_all(held.back(), refused);
  }
  // Far beyond a call's time, far below what 1,000 refusals lingering on
  // the workers would keep it waiting.
  auto res = post("model_startup_status", "{}", "application/json", 5);
  ASSERT_TRUE(res) << "the call waited behind the refused connections";
  EXPECT_EQ(res->status, 200);
  int told = 0;
  for (int fd : held) told += read_some(fd, 5s).starts_with("HTTP/1.1 401");
  EXPECT_EQ(told, 1000);
  for (int fd : held) close(fd);
  EXPECT_TRUE(answers());
}

TEST_F(HostileBridge, OversizedBodiesAreRefusedBeforeTheyAreRead) {
  ASSERT_TRUE(answers());
  const std::string host = "Host: 127.0.0.1:" + std::to_string(app->port()) + "\r\n";
  const long before = resident_kb();
  ASSERT_GT(before, 0);
  // Four unauthenticated 500 MB uploads at once, each sending as fast as
  // it may until the bridge hangs up.
  std::vector<std::thread> uploads;
  std::atomic<int> refused{0};
  for (int i = 0; i < 4; ++i) {
    uploads.emplace_back([&] {
      int fd = connect_to(app->port());
      const std::string head = "POST /ipc/save_user_data HTTP/1.1\r\n" + host +
                               "Content-Type: application/json\r\nContent-Length: 500000000\r\n\r\n";
      send_all(fd, head);
      const std::string chunk(1 << 20, 'x');
      for (int sent = 0; sent < 64 && send_all(fd, chunk); ++sent) {
      }
      std::string answer = receive(fd, 5s).bytes;
      refused += answer.starts_with("HTTP/1.1 401");
      close(fd);
    });
  }
  for (auto& t : uploads) t.join();
  const long after = resident_kb();
  EXPECT_EQ(refused.load(), 4);
  EXPECT_LT(after - before, 10 * 1024) << "resident memory grew from " << before << " kB to " << after << " kB";

  // With the token, a declared size past the limit is refused from its
  // header, and a chunked body is cut at the limit.
  int fd = connect_to(app->port());
  send_all(fd, "POST /ipc/save_user_data HTTP/1.1\r\n" + host + "Authorization: Bearer " + app->token() +
                   "\r\nContent-Type: application/json\r\nContent-Length: 67108865\r\n\r\n{");
  auto [answer, closed] = receive(fd, 5s);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;
  EXPECT_TRUE(closed);
  close(fd);

  // Writing and flushing 40 MiB to disk may take a while on a busy machine.
  auto res = post("save_user_data", R"({"data":")" + std::string(40u << 20, 'a') + R"("})", "application/json", 120);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << "a body under the limit is served";
  httplib::Client client("127.0.0.1", app->port());
  client.set_read_timeout(20, 0);
  size_t offered = 0;
  auto chunked = client.Post(
      "/ipc/save_user_data", {{"Authorization", "Bearer " + app->token()}},
      [&](size_t, httplib::DataSink& sink) {
        const std::string piece(1 << 20, ' ');
        if (offered >= (70u << 20)) {
          sink.done();
          return true;
        }
        offered += piece.size();
        return sink.write(piece.data(), piece.size());
      },
      "application/json");
  if (chunked) {
    EXPECT_EQ(chunked->status, 413);  // or the connection broke while still sending
  }
  EXPECT_TRUE(answers());
}

TEST_F(HostileBridge, RefusedRequestsCloseTheirConnection) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(app->port()) + "\r\n";
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"no token", "POST /ipc/get_notes HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", "401"},
      {"a foreign origin", "GET / HTTP/1.1\r\n" + host + "Origin: https://evil.example\r\n\r\n", "403"},
      {"a rebound name", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", "403"},
      {"bad JSON", "POST /ipc/get_notes HTTP/1.1\r\n" + host + "Authorization: Bearer " + app->token() +
                       "\r\nContent-Length: 5\r\n\r\n{nope", "400"},
      {"an endless chunked POST to the interface",
       "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n100000\r\n" + std::string(4096, 'x'), "404"},
      {"another method", "DELETE /ipc/get_notes HTTP/1.1\r\n" + host + "\r\n", "405"},
  };
  for (const Case& c : cases) {
    int fd = connect_to(app->port());
    // A second request follows at once; it must not be answered.
    send_all(fd, c.request + "GET / HTTP/1.1\r\n" + host + "\r\n");
    auto [answer, closed] = receive(fd, 5s);
    EXPECT_TRUE(answer.starts_with(std::string("HTTP/1.1 ") + c.status)) << c.name << ": " << answer;
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << c.name << ": answered what followed";
    EXPECT_TRUE(closed) << c.name;
    // It says it closes, once, and offers no keep-alive beside that.
    const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
    EXPECT_EQ(head.find("Keep-Alive"), std::string::npos) << c.name << ": " << head;
    const auto close_at = head.find("\r\nConnection: close\r\n");
    EXPECT_NE(close_at, std::string::npos) << c.name << ": " << head;
    EXPECT_EQ(head.find("\r\nConnection:", close_at + 1), std::string::npos) << c.name << ": " << head;
    close(fd);
  }
  EXPECT_TRUE(answers());
}

}  // namespace
}  // namespace lumra::testing
