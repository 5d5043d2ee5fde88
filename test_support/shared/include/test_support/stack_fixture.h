#pragma once
// Runs the real stack start: the stand-in model server (as `llama-server`)
// and the real `blockrelay`, on the fixed ports inside this test's private
// network (see test_support/private_network.h).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "mlx/stack.h"
#include "platform/ports.h"
#include "standin_harness/http_client.h"
#include "test_support/log_capture.h"
#include "test_support/private_network.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::testing {

// Health is polled every 20 ms for up to 10 s, so a slow start gets roughly 500 tries.
inline mlx::RuntimeTimings fast_timings() {
  mlx::RuntimeTimings t;
  t.health_deadline = std::chrono::seconds(10);
  t.health_poll = std::chrono::milliseconds(20);
  t.readiness_request = std::chrono::seconds(2);
  t.port_free_pause = std::chrono::milliseconds(50);
  t.startup_retry_pause = std::chrono::milliseconds(100);
  t.warmup_timeout = std::chrono::seconds(5);
  t.watchdog_period = std::chrono::milliseconds(100);
  t.watchdog_request = std::chrono::seconds(1);
  t.watchdog_respawn_spacing = std::chrono::seconds(2);
  return t;
}

class StackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip also leaves SetUp, so nothing below touches the environment.
    if (!g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
    env.set("LUMRA_LLAMA-SERVER", LUMRA_TEST_STANDIN).set("LUMRA_BLOCKRELAY", LUMRA_TEST_BLOCKRELAY);
    env.set("LUMRA_APP_DIR", dev.path().string());
    for (const char* name : {"LUMRA_PORT", "LUMRA_LLAMA_PORT", "LUMRA_MODEL_PATH", "LUMRA_STANDIN_SCRIPT",
                             "LUMRA_STANDIN_LOG", "LUMRA_STANDIN_PORT_FILE"})
      env.unset(name);
    data.write("models/lumra-Q4_K_M.gguf", "GGUF");
    config.data_dir = data.path();
    config.timings = fast_timings();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a skip, so the check is repeated to keep kill_port away
    // from the host's own ports.
    if (!g_private_network) return;
    platform::kill_port(mlx::kFixedLlamaPort);
    platform::kill_port(mlx::kFixedRelayPort);
  }

  // The stand-in reads its script from the file LUMRA_STANDIN_SCRIPT names.
  void script(const nlohmann::json& value) {
    env.set("LUMRA_STANDIN_SCRIPT", dev.write("script.json", value.dump()).string());
  }

  // What the stand-in on `port` saw so far.
  std::vector<nlohmann::json> standin_events(int port = mlx::kFixedLlamaPort) const {
    // A status other than 200 gives an empty list, the same answer as a log without events.
    auto response = lumra::test::http_get("http://127.0.0.1:" + std::to_string(port) + "/_standin/log", 5);
    if (response.status != 200) return {};
    return nlohmann::json::parse(response.body)["events"].get<std::vector<nlohmann::json>>();
  }

  static bool listens(uint16_t port) { return !platform::listening_pids(port).empty(); }

  LogCapture log;
  ScopedEnv env;
  TempDir data;
  TempDir dev;
  mlx::StackConfig config;
};

}  // namespace lumra::testing
