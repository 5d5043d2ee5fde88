#include "mlx/stack.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "mlx/chat_client.h"
#include "mlx/env.h"
#include "mlx/stage.h"
#include "test_support/free_port.h"
#include "test_support/stack_fixture.h"
#include "test_support/wait_until.h"

namespace lumra::mlx {
namespace {

using testing::StackTest;
using testing::wait_until;

TEST_F(StackTest, StagesAndLogLinesInOrderThenBothServersAnswer) {
  auto children = spawn_inference_stack(config);
  ASSERT_TRUE(children) << children.error();
  EXPECT_EQ(startup_status(), StartupStage::Ready);
  EXPECT_TRUE(llama_ready().load());

  int at = 0;
  // Each search begins one past the previous match, so a line that is present but too early counts
  // as missing.
  for (const std::string line : {"Startup stage: Starting", "Startup stage: Loading", "llama-server ready on port 8090",
                                 "Spawning SDAR server: ", "Startup stage: Ready",
                                 "SDAR server active on port 8765 — inference stack ready"}) {
    int found = log.find(line, at);
    ASSERT_GE(found, 0) << "missing or out of order: " << line;
    at = found + 1;
  }
  EXPECT_TRUE(log.contains(std::string("Spawning llama-server: ") + LUMRA_TEST_STANDIN + " --model " +
                           (data.path() / "models/lumra-Q4_K_M.gguf").string() + " --port 8090"));

  // The relay was told the model server's address and reaches it.
  const HttpClient client{std::chrono::seconds(10), {}};
  auto text = chat_completion(client, server_url(), {{{"role", "user"}, {"content", "hi"}}}, 0.2f, 16);
  ASSERT_TRUE(text) << text.error();
  EXPECT_FALSE(text->empty());
  // at(0) throws when nobody listens, which fails the test, where operator[] on an empty vector
  // would be undefined.
  EXPECT_EQ(children->first.pid(), platform::listening_pids(kFixedLlamaPort).at(0));
  EXPECT_EQ(children->second.pid(), platform::listening_pids(kFixedRelayPort).at(0));
}

TEST_F(StackTest, NoModelFailsAtOnceWithoutTouchingThePorts) {
  std::filesystem::remove(data.path() / "models/lumra-Q4_K_M.gguf");
  // Something already listens on 8090; it must survive.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(kFixedLlamaPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 4), 0);

  auto children = spawn_inference_stack(config);
  ASSERT_FALSE(children);
  EXPECT_NE(children.error().find("models"), std::string::npos) << children.error();
  EXPECT_EQ(startup_status(), StartupStage::Failed);
  // The complete log is compared: with no model the start goes straight from Starting to Failed,
  // without a spawn line between them.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Startup stage: Starting", "Startup stage: Failed"}));
  ::close(fd);
}

TEST_F(StackTest, ModelServerThatNeverGetsHealthyIsKilled) {
  script({{"health", {{"fail_ms", 600000}}}});
  config.timings.health_deadline = std::chrono::milliseconds(500);
  auto children = spawn_inference_stack(config);
  ASSERT_FALSE(children);
  EXPECT_EQ(children.error(), "llama-server did not become ready");
  EXPECT_EQ(startup_status(), StartupStage::Failed);
  EXPECT_FALSE(llama_ready().load());
  // Polled, because the port may stay open for a moment after the kill.
  EXPECT_TRUE(wait_until([] { return !listens(kFixedLlamaPort); }));
  EXPECT_EQ(log.find("Spawning SDAR server"), -1);
}

// A program that writes error lines as llama.cpp's servers do and exits,
// as one does with a file that is not GGUF or an argument it refuses.
std::filesystem::path exiting_program(testing::TempDir& dir, const std::string& name, const std::string& lines) {
  // The text lands between single quotes in the shell script, so it must not contain one itself.
  // `printf '%s'` writes it unchanged, percent signs and backslashes included.
  const std::filesystem::path path = dir.write(name, "#!/bin/sh\nprintf '%s' '" + lines + "' >&2\nexit 1\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// The wait is long: only the exit can end it early.
TEST_F(StackTest, AServerThatExitsAtStartFailsAtOnceWithTheReasonItWrote) {
  config.timings.health_deadline = std::chrono::seconds(300);
  env.set("LUMRA_LLAMA-SERVER",
          exiting_program(dev, "bad-llama",
                          "0.00.030.583 I srv    load_model: loading model\n"
                          "0.00.031.279 E gguf_init_from_reader: invalid magic characters: expected GGUF\n")
              .string());
  // The second argument says that another attempt will follow; it comes back as will_retry in the
  // failure. The later calls leave it out and expect false.
  auto children = spawn_inference_stack(config, true);
  ASSERT_FALSE(children);
  const std::string reason =
      "llama-server exited before it was ready: gguf_init_from_reader: invalid magic characters: expected GGUF";
  EXPECT_EQ(children.error(), reason);
  EXPECT_EQ(startup_status(), StartupStage::Failed);
  ASSERT_TRUE(startup_failure());
  EXPECT_EQ(startup_failure()->reason, reason);
  EXPECT_TRUE(startup_failure()->will_retry);
  EXPECT_TRUE(log.contains("llama-server: 0.00.031.279 E gguf_init_from_reader: invalid magic characters: expected GGUF"));

  // The relay likewise; one that wrote nothing is told by how it ended.
  env.set("LUMRA_LLAMA-SERVER", LUMRA_TEST_STANDIN);
  // This line has no time or level in front, so it is used whole. The model server is healthy by
  // then and has to be taken down along with the failed start, which the port check below
  // confirms.
  env.set("LUMRA_BLOCKRELAY", exiting_program(dev, "bad-relay", "blockrelay: cannot listen on 127.0.0.1:8765\n").string());
  children = spawn_inference_stack(config);
  ASSERT_FALSE(children);
  EXPECT_EQ(children.error(), "blockrelay exited before it was ready: blockrelay: cannot listen on 127.0.0.1:8765");
  EXPECT_FALSE(startup_failure()->will_retry);
  EXPECT_TRUE(wait_until([] { return !listens(kFixedLlamaPort); }));
  env.set("LUMRA_BLOCKRELAY", exiting_program(dev, "silent-relay", "").string());
  children = spawn_inference_stack(config);
  ASSERT_FALSE(children);
  EXPECT_EQ(children.error(), "blockrelay exited before it was ready: exited with status 1");

  // A program that cannot be started at all is named with the system's text.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The override names nothing and the emptied search path gives the bare name no match either, so
  // the program cannot be started at all. PATH is put back before the assertion, since a failing
  // ASSERT would otherwise leave it broken.
  env.set("LUMRA_LLAMA-SERVER", (dev.path() / "missing").string());
  env.set("PATH", "/nonexistent");
  children = spawn_inference_stack(config);
  env.set("PATH", path);
  ASSERT_FALSE(children);
  // The returned error is the system's text alone; the stored failure adds which program it was
  // about.
  EXPECT_EQ(startup_failure()->reason, "llama-server could not be started: " + children.error());
  env.set("LUMRA_LLAMA-SERVER", LUMRA_TEST_STANDIN);

  // The next start clears the failure.
  env.set("LUMRA_BLOCKRELAY", LUMRA_TEST_BLOCKRELAY);
  children = spawn_inference_stack(config);
  ASSERT_TRUE(children) << children.error();
  EXPECT_FALSE(startup_failure());
}

// LUMRA_PORT moves the relay to a free port while the readiness check keeps asking 8765, so the
// relay runs but the start times out. Both processes must be gone afterwards.
TEST_F(StackTest, RelayOnAnotherPortNeverAnswersButChatReadyStays) {
  env.set("LUMRA_PORT", std::to_string(testing::free_port()));
  config.timings.health_deadline = std::chrono::milliseconds(800);
  auto children = spawn_inference_stack(config);
  ASSERT_FALSE(children);
  EXPECT_EQ(children.error(), "SDAR server did not become ready");
  EXPECT_EQ(startup_status(), StartupStage::Failed);
  EXPECT_TRUE(llama_ready().load());  // cleared only by the next stack start
  EXPECT_TRUE(wait_until([] { return !listens(kFixedLlamaPort) && !listens(kFixedRelayPort); }));
}

// The variable changes where the server listens and the backend address given to the relay, both
// 8100, but the ready line still prints the fixed 8090.
TEST_F(StackTest, LlamaPortVariableMovesTheServerNotTheFixedNumbers) {
  env.set("LUMRA_LLAMA_PORT", "8100");
  auto children = spawn_inference_stack(config);
  ASSERT_TRUE(children) << children.error();
  EXPECT_TRUE(listens(8100));
  EXPECT_TRUE(log.contains("llama-server ready on port 8090"));
  EXPECT_NE(log.find("Spawning SDAR server: " + std::string(LUMRA_TEST_BLOCKRELAY) + " (backend: http://127.0.0.1:8100)"), -1);
  // Port 8100 is not one of the two fixed ports, so a clean-up by those numbers would miss this
  // server.
  children->first.kill();
}

TEST_F(StackTest, RelayMissingEverywhereIsAnErrorNotAScriptInTheWorkingFolder) {
  env.set("LUMRA_BLOCKRELAY", (dev.path() / "missing").string());
  env.set("PATH", "/nonexistent");
  // A script where the old lookup would have run it from: the working folder.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dev.path());
  dev.write("mlx-server/blockrelay.py", "raise SystemExit(1)");
  env.set("LUMRA_APP_DIR", "relative-base");
  auto children = spawn_inference_stack(config);
  // Switched back before the assertions, so that a failure cannot leave later tests in the
  // temporary folder.
  std::filesystem::current_path(cwd);
  ASSERT_FALSE(children);
  EXPECT_TRUE(children.error().starts_with("blockrelay not found")) << children.error();
  // The model server was already up when the relay could not be found, so the failed start has to
  // end it.
  EXPECT_TRUE(wait_until([] { return !listens(kFixedLlamaPort); }));
}

// A socket connected to a port carries that port number too. If kill_port chose processes by any
// socket on the port, it would end this test process; it has to pick listeners alone.
TEST_F(StackTest, FreeingThePortsKillsListenersOnlyNeverTheApplication) {
  auto children = spawn_inference_stack(config);
  ASSERT_TRUE(children) << children.error();
  // This process holds a client connection to each port, as the application does.
  std::vector<int> clients;
  for (uint16_t port : {kFixedLlamaPort, kFixedRelayPort}) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    clients.push_back(fd);
  }
  platform::kill_port(kFixedLlamaPort);
  platform::kill_port(kFixedRelayPort);
  // Both children must have exited, not just closed their ports, and exits are seen with a delay,
  // hence the wait.
  EXPECT_TRUE(wait_until([&] { return children->first.exited() && children->second.exited(); }));
  EXPECT_FALSE(listens(kFixedLlamaPort));
  EXPECT_FALSE(listens(kFixedRelayPort));
  for (int fd : clients) ::close(fd);
}

}  // namespace
}  // namespace lumra::mlx
