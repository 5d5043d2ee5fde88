// blockrelay as a program: banner, settings, health, proof, unknown routes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "relay_fixture.h"

namespace lumra::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(RelayProgram, PrintsTheBannerAndAnswersHealthWithoutAModelServer) {
  // The port was free a moment ago and the test starts nothing on it, so health has to answer
  // without a model server behind it.
  const std::string backend = "http://127.0.0.1:" + std::to_string(free_port());
  RelayProcess relay({{"LUMRA_BACKEND_URL", backend}});
  auto health = http_get(relay.base_url() + "/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, R"({"status":"ok","profile":"sdar_block8_steps4"})");

  const std::string rule(60, '=');
  // Everything up to the session id is known beforehand and compared as plain text. The id changes
  // with each start, so a pattern checks the rest.
  const std::string expected_start = rule + "\nLUMRA SDAR Inference Server\n" + rule + "\nBackend: " + backend +
                                     "\nServer:  http://localhost:" + std::to_string(relay.port()) +
                                     " (bound to 127.0.0.1)\nProfile: SDAR block_length=8, steps=4\nSession: ";
  std::string banner = relay.process().stdout_text();
  ASSERT_TRUE(banner.starts_with(expected_start)) << banner;
  std::string rest = banner.substr(expected_start.size());
  // regex_match must cover the whole remainder: 16 hex digits, a line break and the closing rule,
  // with nothing printed after them.
  EXPECT_TRUE(std::regex_match(rest, std::regex("[0-9a-f]{16}\n={60}\n"))) << rest;
}

TEST(RelayProgram, ProofStatesTruthfullyWhatRanAndShowsTheSession) {
  StandinProcess standin(json{{"default", {{"text", "Hello there, how can I help?"}}}});
  RelayProcess relay({{"LUMRA_BACKEND_URL", standin.base_url()}});
  auto response = http_get(relay.base_url() + "/rly/proof");
  ASSERT_EQ(response.status, 200) << response.body;
  auto proof = ordered_json::parse(response.body);
  // An ordered_json keeps members as they were sent, so this checks their order as well as their
  // names.
  EXPECT_EQ(keys_of(proof), (std::vector<std::string>{"proof", "block_states", "timing_profile", "session_id"}));
  const std::string statement = proof["proof"];
  EXPECT_EQ(statement.find("matches"), std::string::npos) << statement;
  EXPECT_NE(statement.find("no block diffusion ran"), std::string::npos) << statement;
  // The profile has blocks of 8 and 4 steps, so six words fill one block and its steps give four
  // states.
  EXPECT_EQ(proof["block_states"].size(), 4u);  // six words: one block
  EXPECT_EQ(proof["timing_profile"], "sdar_block8_steps4");
  std::string banner = relay.process().stdout_text();
  // The line break after the id makes sure that the banner shows the same id in full and not a
  // longer one.
  EXPECT_NE(banner.find("Session: " + proof["session_id"].get<std::string>() + "\n"), std::string::npos);

  // The body is compared as text, so member order and number format count. Comparing whole lists
  // also shows that one proof makes exactly one request.
  EXPECT_EQ(standin.request_bodies(),
            std::vector<std::string>{R"({"model":"local","messages":[{"role":"user","content":"Hello"}],)"
                                     R"("max_tokens":32,"temperature":0.7,"stream":false})"});
}

TEST(RelayProgram, EachStartHasItsOwnSession) {
  // Both relays run at the same time, each on a port of its own.
  RelayProcess first({}), second({});
  auto session = [](RelayProcess& relay) {
    std::string banner = relay.process().stdout_text();
    // "Session: " has 9 characters and the id 16; the 26th is the line break.
    return banner.substr(banner.find("Session: "), 26);
  };
  EXPECT_NE(session(first), session(second));
}

TEST(RelayProgram, ProofFailsPlainlyWithoutAModelServer) {
  RelayProcess relay({{"LUMRA_BACKEND_URL", "http://127.0.0.1:" + std::to_string(free_port())}});
  auto response = http_get(relay.base_url() + "/rly/proof");
  // A missing model server does not keep the relay from starting; it shows up when a request needs
  // it.
  EXPECT_EQ(response.status, 500);
  EXPECT_NE(response.body.find("model server"), std::string::npos);
}

TEST(RelayProgram, UnknownRoutesAre404) {
  RelayProcess relay({});
  EXPECT_EQ(http_get(relay.base_url() + "/v1/models").status, 404);
  // This path is served for POST. A GET to it counts as an unknown route.
  EXPECT_EQ(http_get(relay.base_url() + "/v1/chat/completions").status, 404);
  EXPECT_EQ(http_get(relay.base_url() + "/docs").status, 404);
}

TEST(RelayProgram, ASettingThatDoesNotParseEndsItAtStart) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"LUMRA_RLY_PORT", "eighty"},          {"LUMRA_RLY_PORT", "8765.0"},
      {"LUMRA_RLY_PORT", "99999"},           {"LUMRA_BACKEND_TIMEOUT", "forever"},
      {"LUMRA_DENOISE_STEP_MS", "0.1ms"},    {"LUMRA_STEP_VARIANCE_MS", ""},
      {"LUMRA_INTER_BLOCK_GAP_MS", "x"},     {"LUMRA_PREFILL_OVERHEAD_MS", "1,5"},
  };
  for (const auto& [name, value] : cases) {
    Env env = {{name, value}};
    // The other settings get a usable port, so that a port conflict cannot be what ends the
    // program. The port cases must keep their bad value as the single one.
    if (name != "LUMRA_RLY_PORT") env.emplace_back("LUMRA_RLY_PORT", std::to_string(free_port()));
    ChildProcess child(relay_launch(env));
    auto status = child.wait_for(std::chrono::seconds(10));
    // An empty status means that the child was still running after ten seconds; the next check
    // dereferences it.
    ASSERT_TRUE(status) << name << " did not end the program";
    EXPECT_NE(*status, 0) << name;
    EXPECT_NE(child.stderr_text().find(name), std::string::npos) << child.stderr_text();
    // Empty output shows that the settings are checked before the banner is printed.
    EXPECT_EQ(child.stdout_text(), "") << name;
  }
}

TEST(RelayProgram, APortInUseEndsItWithAnError) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port field is still zero, so the system picks a free port; getsockname reads the choice
  // back below.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ChildProcess child(relay_launch({{"LUMRA_RLY_PORT", std::to_string(ntohs(address.sin_port))}}));
  auto status = child.wait_for(std::chrono::seconds(10));
  // The socket stays open until the child has ended, or the port would be free for it to take.
  close(fd);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_NE(child.stderr_text().find("cannot listen on 127.0.0.1:"), std::string::npos) << child.stderr_text();
}

}  // namespace
}  // namespace lumra::test
