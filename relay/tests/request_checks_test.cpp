// Which requests the relay serves: Host, Origin and body type.
#include "relay/request_checks.h"

#include <gtest/gtest.h>

namespace lumra::relay {
namespace {

TEST(RequestChecks, HostMustNameTheRelaysOwnAddress) {
  RelaySettings settings;  // 127.0.0.1:8765
  struct Case {
    const char* host;
    bool allowed;
  };
  // The whole name and port must match. Letter case and surrounding blanks are ignored, but the
  // port is not read as a number: 08765 fails although it equals 8765. An IPv6 address needs its
  // brackets.
  const Case cases[] = {
      {"127.0.0.1:8765", true},    {"localhost:8765", true},    {"LOCALHOST:8765", true},
      {"[::1]:8765", true},        {" 127.0.0.1:8765 ", true},  {"127.0.0.1:8766", false},
      {"127.0.0.1", false},        {"evil.example:8765", false}, {"127.0.0.1.evil.example:8765", false},
      {"localhost.:8765", false},  {"", false},                  {"127.0.0.1:08765", false},
      {"[::1]", false},            {"::1:8765", false},          {"127.0.0.1:8765:8765", false},
      {"user@127.0.0.1:8765", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host_allowed(c.host, settings), c.allowed) << c.host;

  settings.host = "192.168.7.7";
  EXPECT_TRUE(host_allowed("192.168.7.7:8765", settings));
  // The setting holds the bare address, while the header writes it in brackets.
  settings.host = "::1";
  EXPECT_TRUE(host_allowed("[::1]:8765", settings));
  // The host is still ::1 here, so the next check also shows that localhost is accepted beside the
  // configured address.
  settings.port = 80;
  EXPECT_TRUE(host_allowed("localhost", settings));  // the default port may be left out
}

TEST(RequestChecks, OnlyLoopbackOriginsPass) {
  struct Case {
    const char* origin;
    bool allowed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8765", true}, {"http://localhost:5173", true}, {"https://localhost", true},
      {"http://[::1]:3000", true},     {"HTTP://LOCALHOST:1", true},    {"null", false},
      {"http://evil.example", false},  {"http://localhost.evil.example", false},
      {"http://127.0.0.2", false},     {"file://", false},              {"lumra://localhost", false},
      {"http://localhost/x", false},   {"http://localhost:", false},    {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(loopback_origin(c.origin), c.allowed) << c.origin;
}

TEST(RequestChecks, RefusalsInOrderOfTheirChecks) {
  RelaySettings settings;
  const char* kChat = "/v1/chat/completions";
  struct Case {
    const char* name;
    // An origin of nullopt stands for a request without that header. The text "null" is a header
    // that was sent, and it is refused.
    RequestHead head;
    int status;  // 0: served
  };
  // Rows with two faults fix the order. A foreign origin with text/plain gives 403, not 415, so
  // the origin comes before the body type. OPTIONS from a foreign page gives 403, not 405, so it
  // also comes before the method. OPTIONS without a body type gives 405, so the method comes
  // before the type.
  const Case cases[] = {
      {"the application's own request", {"POST", kChat, "127.0.0.1:8765", std::nullopt, "application/json"}, 0},
      {"with a charset", {"POST", kChat, "localhost:8765", std::nullopt, "application/json; charset=utf-8"}, 0},
      {"health needs no body type", {"GET", "/health", "127.0.0.1:8765", std::nullopt, ""}, 0},
      {"a page's simple POST", {"POST", kChat, "127.0.0.1:8765", "https://evil.example", "text/plain"}, 403},
      {"text/plain from a local tool", {"POST", kChat, "127.0.0.1:8765", std::nullopt, "text/plain"}, 415},
      {"a form", {"POST", kChat, "127.0.0.1:8765", std::nullopt, "application/x-www-form-urlencoded"}, 415},
      {"no body type", {"POST", kChat, "127.0.0.1:8765", std::nullopt, ""}, 415},
      {"a look-alike type", {"POST", kChat, "127.0.0.1:8765", std::nullopt, "application/jsonp"}, 415},
      {"a rebound name", {"POST", kChat, "attacker.example:8765", std::nullopt, "application/json"}, 403},
      {"an opaque origin", {"GET", "/health", "127.0.0.1:8765", "null", ""}, 403},
      {"a loopback page", {"POST", kChat, "127.0.0.1:8765", "http://localhost:5173", "application/json"}, 0},
      {"a POST elsewhere", {"POST", "/health", "127.0.0.1:8765", std::nullopt, "application/json"}, 404},
      {"a PUT", {"PUT", kChat, "127.0.0.1:8765", std::nullopt, "application/json"}, 405},
      {"an OPTIONS preflight", {"OPTIONS", kChat, "127.0.0.1:8765", "https://evil.example", ""}, 403},
      {"an OPTIONS from a local tool", {"OPTIONS", kChat, "127.0.0.1:8765", std::nullopt, ""}, 405},
  };
  for (const Case& c : cases) {
    auto refusal = refuse_request(c.head, settings);
    // No refusal is mapped to 0, so served and refused rows share one comparison.
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.name;
  }
  // Both the host and the body type are wrong here; the reason shows that the host is checked
  // first.
  EXPECT_EQ(refuse_request({"POST", kChat, "x:1", std::nullopt, ""}, settings)->reason, "forbidden host");
}

}  // namespace
}  // namespace lumra::relay
