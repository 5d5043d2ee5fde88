// Requests a web page or a local attacker can send to the relay: deeply
// nested bodies, foreign Host and Origin headers, plain-text bodies. The
// relay refuses them plainly, closes their connections and keeps serving.
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "raw_socket/raw_socket.h"
#include "relay_fixture.h"

namespace lumra::test {
namespace {

using nlohmann::json;
using raw_socket::nested;

// What exchange saw of one answer. The defaults stand when the connection fails or no status line
// arrives, so a status of 0 means that no readable answer came.
struct RawAnswer {
  int status = 0;
  std::string head;
  std::string body;
  bool closed = false;  // the relay closed the connection after answering
};

// Sends `request` as it stands on a fresh connection and reads one answer
// (its Content-Length, or everything up to the close).
RawAnswer exchange(int port, const std::string& request) {
  RawAnswer answer;
  int fd = raw_socket::connect_to(static_cast<uint16_t>(port));
  if (fd < 0) return answer;
  raw_socket::send_all(fd, request);  // a refusal may come before the whole body went out
  std::string bytes;
  // Twenty seconds bound the whole exchange. When they run out, whatever has arrived is returned
  // and closed stays false.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // npos means that no length is known yet. An answer without a Content-Length therefore ends at
  // the close or at the deadline.
  size_t wanted = std::string::npos;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // A complete answer ends the loop here, after 100 ms of silence, and not as soon as its last
    // byte is in. That pause gives the relay time to close, which is how a closed connection is
    // told from one kept open.
    if (poll(&p, 1, 100) <= 0) {
      if (wanted != std::string::npos && bytes.size() >= wanted) break;
      continue;
    }
    char buffer[65536];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative result a reset or other error; both count as closed.
    if (n <= 0) {
      answer.closed = true;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
    auto end = bytes.find("\r\n\r\n");
    if (wanted == std::string::npos && end != std::string::npos) {
      auto at = bytes.find("Content-Length: ");
      // The field must start before the blank line, or text in the body could pass for a header.
      // The total covers head, separator and body: with the blank line found at 60 and a length of
      // 5, wanted is 60 + 4 + 5 = 69.
      if (at != std::string::npos && at < end) wanted = end + 4 + std::stoul(bytes.substr(at + 16));
    }
  }
  close(fd);
  auto end = bytes.find("\r\n\r\n");
  // Without a blank line, end is npos and the head takes all the bytes, so a failed check can
  // still print them.
  answer.head = bytes.substr(0, end);
  if (end != std::string::npos) answer.body = bytes.substr(end + 4);
  // The prefix is nine characters long, so the three status digits start at index 9.
  if (bytes.starts_with("HTTP/1.1 ")) answer.status = std::stoi(bytes.substr(9, 3));
  return answer;
}

// Each line in extra_headers must bring its own line break. They follow the Host line, so a Host
// among them becomes a second one. The length is counted from body, which keeps the request well
// framed whatever the body holds.
std::string post(const std::string& host, const std::string& extra_headers, const std::string& body) {
  return "POST /v1/chat/completions HTTP/1.1\r\nHost: " + host + "\r\n" + extra_headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kMessages = R"([{"role":"user","content":"Hi"}])";

using HostileRequestTest = RelayTest;

TEST_F(HostileRequestTest, DeeplyNestedBodiesAreRefusedAndTheRelayStaysUp) {
  start(json{{"default", {{"text", "ok"}}}});
  const std::string own = "127.0.0.1:" + std::to_string(relay->port());
  for (size_t levels : {1000u, 10000u, 65600u, 200000u}) {
    // Arrays, objects and the two in turn, since a depth check has to count both kinds of bracket.
    for (const std::string& open : {std::string("["), std::string("{"), std::string("[{")}) {
      // The deep value is tried as the whole body and as the messages of a streamed request; both
      // must get the same refusal.
      for (const bool inside_messages : {false, true}) {
        const std::string value = nested(levels, open);
        const std::string body = inside_messages ? R"({"stream":true,"messages":)" + value + "}" : value;
        auto answer = exchange(relay->port(), post(own, "Content-Type: application/json\r\n", body));
        const std::string label = std::to_string(levels) + " " + open + (inside_messages ? " in messages" : "");
        EXPECT_EQ(answer.status, 400) << label << ": " << answer.head;
        EXPECT_EQ(answer.body, "request body is nested deeper than 512 levels") << label;
        EXPECT_TRUE(answer.closed) << label;
        // An assertion, because once the relay is gone every later round would fail too. The label
        // then names the input that ended it.
        ASSERT_EQ(http_get(relay->base_url() + "/health").status, 200) << "the relay died at " << label;
      }
    }
  }
  EXPECT_TRUE(standin->request_bodies().empty()) << "a refused body reached the model server";

  // Up to the limit a body is served, and passes on whole when streamed.
  const std::string at_limit = R"({"stream":true,"messages":)" + kMessages + R"(,"extra":)" + nested(510, "[{") + "}";
  auto served = http_post(relay->chat_url(), at_limit);
  EXPECT_EQ(served.status, 200) << served.body.substr(0, 200);
  ASSERT_EQ(standin->request_bodies().size(), 1u);
  // Parsed values are compared, so spacing may differ but a lost level would show.
  EXPECT_EQ(json::parse(standin->request_bodies()[0])["extra"], json::parse(nested(510, "[{")));
}

TEST_F(HostileRequestTest, HostOriginAndBodyTypeDecideWhatIsServed) {
  start(json{{"default", {{"text", "ok"}}}});
  const std::string port = std::to_string(relay->port());
  // The Host has to carry the port the relay really listens on, and that port changes with each
  // start.
  const std::string own = "127.0.0.1:" + port;
  const std::string body = R"({"messages":)" + kMessages + "}";
  // The headers and body the official OpenAI Python client sends.
  const std::string openai_headers =
      "Accept-Encoding: gzip, deflate\r\nConnection: keep-alive\r\nAccept: application/json\r\n"
      "Content-Type: application/json\r\nUser-Agent: OpenAI/Python 1.35.0\r\nX-Stainless-Lang: python\r\n"
      "X-Stainless-Package-Version: 1.35.0\r\nX-Stainless-OS: Linux\r\nX-Stainless-Arch: x64\r\n"
      "X-Stainless-Runtime: CPython\r\nX-Stainless-Runtime-Version: 3.11.2\r\n"
      "Authorization: Bearer sk-local\r\nX-Stainless-Async: false\r\nx-stainless-retry-count: 0\r\n";
  const std::string openai_body = R"({"messages": [{"role": "user", "content": "Hi"}], "model": "local"})";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  // The order of the accepted rows matters: the OpenAI-style request is the second of them and is
  // looked up by that position at the end.
  const std::vector<Case> cases = {
      {"the application's own request",
       post(own, "Accept: */*\r\nContent-Type: application/json\r\nExpect:\r\n", body), 200},
      {"an OpenAI-style client", post(own, openai_headers, openai_body), 200},
      {"curl by name", post("localhost:" + port, "User-Agent: curl/7.88.1\r\nAccept: */*\r\nContent-Type: application/json\r\n", body), 200},
      {"IPv6 loopback name", post("[::1]:" + port, "Content-Type: application/json\r\n", body), 200},
      {"a page on a loopback origin", post(own, "Origin: http://localhost:5173\r\nContent-Type: application/json\r\n", body), 200},
      {"a browser's cross-site plain-text POST",
       post(own, "Origin: https://evil.example\r\nContent-Type: text/plain;charset=UTF-8\r\n", body), 403},
      {"a plain-text POST without an origin", post(own, "Content-Type: text/plain\r\n", body), 415},
      {"a form POST", post(own, "Content-Type: application/x-www-form-urlencoded\r\n", body), 415},
      {"a POST without a body type", post(own, "", body), 415},
      {"a name rebound to the loopback address", post("attacker.example:" + port, "Content-Type: application/json\r\n", body), 403},
      {"an opaque origin", post(own, "Origin: null\r\nContent-Type: application/json\r\n", body), 403},
      {"another port", post("127.0.0.1:1", "Content-Type: application/json\r\n", body), 403},
      {"two Host headers", post(own, "Host: attacker.example\r\nContent-Type: application/json\r\n", body), 403},
      {"health from a foreign page", "GET /health HTTP/1.1\r\nHost: " + own + "\r\nOrigin: https://evil.example\r\n\r\n", 403},
      {"health from a rebound name", "GET /health HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n", 403},
      {"no Host at all", "GET /health HTTP/1.1\r\n\r\n", 403},
      {"a chunked POST elsewhere", "POST /health HTTP/1.1\r\nHost: " + own +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + std::string(16, 'x') + "\r\n", 404},
      {"another method", "PUT /v1/chat/completions HTTP/1.1\r\nHost: " + own + "\r\nContent-Length: 2\r\n\r\n{}", 405},
  };
  size_t served = 0;
  for (const Case& c : cases) {
    auto answer = exchange(relay->port(), c.request);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.head << "\n" << answer.body;
    if (c.status == 200) {
      if (c.request.starts_with("POST")) ++served;
      // A served connection may stay open, so the checks on closing and on a stated reason are for
      // refusals.
      continue;
    }
    EXPECT_TRUE(answer.closed) << c.name << ": a refused connection stays open";
    EXPECT_FALSE(answer.body.empty()) << c.name;
  }
  // Only the accepted requests reached the model server, the OpenAI-style
  // one with its fields as sent.
  auto bodies = standin->request_bodies();
  ASSERT_EQ(bodies.size(), served);
  // Rows run one after another, each waiting for its answer, so index 1 is the second accepted
  // row. Its body was written with other spacing, hence the comparison of parsed values.
  EXPECT_EQ(json::parse(bodies[1])["messages"], json::parse(kMessages));
}

TEST_F(HostileRequestTest, ARefusedBodyIsNeitherReadNorTakenForTheNextRequest) {
  start(json{{"default", {{"text", "ok"}}}});
  const std::string own = "127.0.0.1:" + std::to_string(relay->port());
  // The body of a refused plain-text POST is itself a request; it must not
  // be answered as one.
  const std::string smuggled = "GET /rly/proof HTTP/1.1\r\nHost: " + own + "\r\n\r\n";
  // The length given by post covers the inner request, which makes it body. If the relay refused
  // from the headers and kept the connection, those unread bytes would be next in line to be
  // parsed as a request.
  auto answer = exchange(relay->port(), post(own, "Content-Type: text/plain\r\n", smuggled));
  EXPECT_EQ(answer.status, 415);
  EXPECT_TRUE(answer.closed);
  // exchange keeps all bytes up to the close, so a second answer would be appended to this body
  // and break the equality.
  EXPECT_EQ(answer.body, "request body must be application/json");
  // Answering /rly/proof takes a call to the model server, so an empty list is a second sign that
  // the inner request did not run.
  EXPECT_TRUE(standin->request_bodies().empty());

  // A declared body over the limit is refused from its Content-Length.
  auto huge = exchange(relay->port(), "POST /v1/chat/completions HTTP/1.1\r\nHost: " + own +
                                          "\r\nContent-Type: application/json\r\nContent-Length: 999999999999\r\n\r\n{");
  // One byte of the declared body was sent. A relay that waited for the rest would give no answer
  // before the deadline, and the status would be 0.
  EXPECT_EQ(huge.status, 413);
  EXPECT_TRUE(huge.closed);
  // So is a chunked one, at the same size.
  const std::string chunk(1 << 20, ' ');
  std::string chunked = "POST /v1/chat/completions HTTP/1.1\r\nHost: " + own +
                        "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  char size_line[32];
  // Chunk sizes are written in hexadecimal: 1 << 20 bytes gives "100000".
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk.size());
  // 65 chunks of 1 MiB make 68157440 bytes of body. No total is declared, so the relay can find
  // the excess only by counting as it reads.
  for (int i = 0; i < 65; ++i) chunked += size_line + chunk + "\r\n";
  chunked += "0\r\n\r\n";
  auto cut = exchange(relay->port(), chunked);
  EXPECT_EQ(cut.status, 413);
  EXPECT_EQ(http_get(relay->base_url() + "/health").status, 200);
}

TEST_F(HostileRequestTest, AHeaderSentByteByByteDoesNotHoldTheRelay) {
  start(json{{"default", {{"text", "ok"}}}});
  // Slow clients each hold a connection of their own; the others are served.
  std::vector<int> slow;
  for (int i = 0; i < 32; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(relay->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // One letter leaves the header unfinished, so the relay has to go on waiting on this
    // connection. MSG_NOSIGNAL turns a broken connection into a failed check where a signal would
    // end the test program.
    ASSERT_EQ(send(fd, "G", 1, MSG_NOSIGNAL), 1);
    slow.push_back(fd);
  }
  // All 32 connections are still open here. If waiting for a header blocked the relay, these
  // requests would run into their time limit.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(http_get(relay->base_url() + "/health", 10).status, 200);
  for (int fd : slow) close(fd);
}

}  // namespace
}  // namespace lumra::test
