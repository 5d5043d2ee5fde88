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
  EXPECT_TRUE(wait_until([] { return !listens(kFixedLlamaPort); }));
  EXPECT_EQ(log.find("Spawning SDAR server"), -1);
}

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

TEST_F(StackTest, LlamaPortVariableMovesTheServerNotTheFixedNumbers) {
  env.set("LUMRA_LLAMA_PORT", "8100");
  auto children = spawn_inference_stack(config);
  ASSERT_TRUE(children) << children.error();
  EXPECT_TRUE(listens(8100));
  EXPECT_TRUE(log.contains("llama-server ready on port 8090"));
  EXPECT_NE(log.find("Spawning SDAR server: " + std::string(LUMRA_TEST_BLOCKRELAY) + " (backend: http://127.0.0.1:8100)"), -1);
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
  std::filesystem::current_path(cwd);
  ASSERT_FALSE(children);
  EXPECT_TRUE(children.error().starts_with("blockrelay not found")) << children.error();
  EXPECT_TRUE(wait_until([] { return !listens(kFixedLlamaPort); }));
}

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
  EXPECT_TRUE(wait_until([&] { return children->first.exited() && children->second.exited(); }));
  EXPECT_FALSE(listens(kFixedLlamaPort));
  EXPECT_FALSE(listens(kFixedRelayPort));
  for (int fd : clients) ::close(fd);
}

}  // namespace
}  // namespace lumra::mlx
