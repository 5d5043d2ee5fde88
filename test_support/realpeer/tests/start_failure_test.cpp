// A real llama-server that cannot start: given a file that is not GGUF it
// writes why and exits at once. The application must see the exit while
// it waits for the server's health, keep "failed" with that reason where
// the interface polls it, and have chat say the model could not start.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/ports.h"
#include "realpeer/realpeers.h"
#include "test_support/app_process.h"
#include "test_support/private_network.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_until.h"

namespace lumra::realpeer {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using testing::wait_until;

TEST(RealLlamaStartFailure, AServerThatExitsAtStartIsReportedWithItsReasonAndChatSaysSo) {
  if (!lumra::testing::g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
  if (const std::string missing = missing_peers({"llama-server"}); !missing.empty()) GTEST_SKIP() << missing;
  lumra::testing::TempDir dir;
  const auto model = dir.write("models/lumra-Q4_K_M.gguf", "this is not a GGUF file\n");
  lumra::testing::AppProcessOptions options;
  // The health wait is the product's (120 s): only the exit can end it early.
  options.env = {{"LUMRA_LLAMA-SERVER", (realpeers_dir() / "llama-server").string()},
                 {"LUMRA_BLOCKRELAY", LUMRA_TEST_BLOCKRELAY},
                 {"LUMRA_MODEL_PATH", model.string()},
                 {"LUMRA_APP_DIR", dir.path().string()},
                 {"LLAMA_ARG_THREADS", "1"},
                 {"LUMRA_TEST_TIMINGS", "retry_pause=1000,port_free_pause=100"},
                 {"LUMRA_PORT", ""},
                 {"LUMRA_LLAMA_PORT", ""}};
  lumra::testing::AppProcess app(options);
  std::string log;
  auto status = [&] {
    log += app.output();
    return app.ipc("model_startup_status").at("value");
  };

  // The first attempt's failure, while another follows.
  const auto started = std::chrono::steady_clock::now();
  json failed;
  ASSERT_TRUE(wait_until(
      [&] {
        failed = status();
        return failed.at("stage") == "failed";
      },
      seconds(60)))
      << log;
  // For the record only (a figure, not a check): the product's wait would
  // have taken 120 s.
  std::printf("first attempt reported failed %.1f s after the application started\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  ASSERT_TRUE(failed.contains("failure")) << failed.dump();
  const std::string reason = failed["failure"];
  EXPECT_TRUE(reason.starts_with("llama-server exited before it was ready: ")) << reason;
  EXPECT_NE(reason.find("invalid magic characters"), std::string::npos) << reason;
  EXPECT_EQ(failed["will_retry"], true) << failed.dump();
  EXPECT_EQ(log.find("Timeout waiting for"), std::string::npos) << "the exit was not seen before the deadline";

  // The last attempt gives up with the same reason.
  json last;
  ASSERT_TRUE(wait_until(
      [&] {
        last = status();
        return last.value("will_retry", true) == false;
      },
      seconds(120)))
      << log;
  EXPECT_EQ(last, json({{"chat_ready", false},
                        {"failure", reason},
                        {"server_ready", false},
                        {"stage", "failed"},
                        {"will_retry", false}}));
  EXPECT_TRUE(wait_until([&] {
    log += app.output();
    return log.find("Inference stack failed after 3 attempts") != std::string::npos;
  }));

  // Chat says the model could not start, and why, instead of warming up.
  const json answer = app.ipc("chat_send", json{{"message", "Summarise my notes"}, {"tabId", "t"}}.dump());
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  const std::string content = answer["value"]["content"];
  EXPECT_TRUE(content.starts_with("The local model could not start: llama-server exited before it was ready: ")) << content;
  EXPECT_NE(content.find("invalid magic characters"), std::string::npos) << content;
  EXPECT_EQ(content.find("warming up"), std::string::npos);
  EXPECT_TRUE(platform::listening_pids(8090).empty());
}

}  // namespace
}  // namespace lumra::realpeer
