// The main road against a real llama-server: the real `lumra-ai --headless`
// starts llama.cpp's server (with the tiny random-weight model) and the
// real relay with its own arguments, on the fixed ports inside this test's
// private network, once for the whole file; the tests run in order on that
// one start. The model writes gibberish, so they check protocol facts:
// stages, health, the warm-up, streamed and stored turns, cancel, the
// relay's two paths, failures as the user reads them, and the watchdog.
// Greetings are answered without the model: the messages are other text.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <future>
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "mlx/chat_client.h"
#include "platform/ports.h"
#include "realpeer/realpeers.h"
#include "test_support/app_events.h"
#include "test_support/app_process.h"
#include "test_support/private_network.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_until.h"

namespace lumra::realpeer {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using testing::wait_until;

const std::string kOverflowStart = "This conversation is longer than the model's context (";

// Prose far past the 8192-token context.
std::string longer_than_the_context() {
  std::string text;
  for (int i = 0; i < 12000; ++i) text += i % 7 ? "river " : "mill ";
  return text;
}

class RealLlamaRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skip = lumra::testing::g_private_network ? missing_peers({"llama-server", "tiny-llama.gguf"})
                                             : "needs a private network namespace (unshare)";
    if (!skip.empty()) return;
    dev = std::make_unique<lumra::testing::TempDir>();
    lumra::testing::AppProcessOptions options;
    options.env = {{"LUMRA_LLAMA-SERVER", (realpeers_dir() / "llama-server").string()},
                   {"LUMRA_BLOCKRELAY", LUMRA_TEST_BLOCKRELAY},
                   {"LUMRA_MODEL_PATH", (realpeers_dir() / "tiny-llama.gguf").string()},
                   {"LUMRA_APP_DIR", dev->path().string()},
                   {"LLAMA_ARG_THREADS", "1"},
                   {"LUMRA_TEST_TIMINGS", "health_poll=100,port_free_pause=100,watchdog_period=500,watchdog_spacing=1000"},
                   {"LUMRA_PORT", ""},
                   {"LUMRA_LLAMA_PORT", ""},
                   {"LUMRA_CTX_SIZE", ""},
                   {"LUMRA_CHAT_BACKEND", ""}};
    app = std::make_unique<lumra::testing::AppProcess>(options);
    app->set_ipc_timeout(seconds(300));
    events = std::make_unique<lumra::testing::EventStream>(app->port(), app->token());
  }
  static void TearDownTestSuite() {
    events.reset();
    app.reset();
    dev.reset();
    if (!lumra::testing::g_private_network) return;
    platform::kill_port(8090);
    platform::kill_port(8765);
  }
  void SetUp() override {
    if (!skip.empty()) GTEST_SKIP() << skip;
  }

  static json ipc(const std::string& command, const json& args = json::object()) {
    return app->ipc(command, args.dump());
  }
  // What the application has logged so far (read as it comes, so its
  // output pipe never fills).
  static const std::string& log_text() {
    log += app->output();
    return log;
  }
  static bool logged(const std::string& text, seconds limit = seconds(120)) {
    return wait_until([&] { return log_text().find(text) != std::string::npos; }, limit);
  }
  // A `chat_send` posted apart from `ipc`, so it can wait while this
  // thread cancels or reads the log.
  static std::future<json> chat_send_async(const json& args) {
    const uint16_t port = app->port();
    const std::string token = app->token();
    return std::async(std::launch::async, [port, token, args] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(seconds(300));
      auto res = client.Post("/ipc/chat_send", {{"Authorization", "Bearer " + token}}, args.dump(), "application/json");
      return res ? json::parse(res->body) : json();
    });
  }
  static std::vector<json> stored(const std::string& conversation_id) {
    return ipc("get_conversation_messages", {{"conversationId", conversation_id}}).at("value").get<std::vector<json>>();
  }
  static std::string joined_deltas(const std::string& tab) {
    std::string text;
    for (const json& e : events->chat(tab))
      if (e["event_type"] == "delta") text += e["content"].get<std::string>();
    return text;
  }

  static inline std::string skip;
  static inline std::unique_ptr<lumra::testing::TempDir> dev;
  static inline std::unique_ptr<lumra::testing::AppProcess> app;
  static inline std::unique_ptr<lumra::testing::EventStream> events;
  static inline std::string log;
};

// The start-up stages and the server's health seen from outside while it
// loads, up to the warm-up.
TEST_F(RealLlamaRoad, StartsWithTheApplicationsArgumentsThroughItsStagesAndWarmsUp) {
  std::vector<std::string> stages;
  std::vector<int> health;  // -1: nothing answered yet
  httplib::Client server("127.0.0.1", 8090);
  server.set_connection_timeout(seconds(2));
  server.set_read_timeout(seconds(10));
  ASSERT_TRUE(wait_until(
      [&] {
        const json status = ipc("model_startup_status").at("value");
        const std::string stage = status.at("stage");
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        auto res = server.Get("/health");
        const int code = res ? res->status : -1;
        if (health.empty() || health.back() != code) health.push_back(code);
        log_text();
        return status.at("server_ready") == true;
      },
      seconds(240)))
      << json(stages).dump() << "\n" << log_text();
  // Stages only move forward, and end at "ready".
  const std::vector<std::string> order = {"starting", "loading", "ready"};
  size_t at = 0;
  for (const std::string& stage : stages) {
    auto found = std::find(order.begin() + static_cast<long>(at), order.end(), stage);
    ASSERT_NE(found, order.end()) << json(stages).dump();
    at = static_cast<size_t>(found - order.begin());
  }
  EXPECT_EQ(stages.back(), "ready");
  // Not ready (no answer, or 503 while the model loads) until it is, then 200.
  ASSERT_EQ(health.back(), 200) << json(health).dump();
  for (size_t i = 0; i + 1 < health.size(); ++i) EXPECT_TRUE(health[i] == -1 || health[i] == 503) << json(health).dump();
  EXPECT_EQ(ipc("model_startup_status").at("value"),
            json::parse(R"({"chat_ready":true,"server_ready":true,"stage":"ready"})"));

  const std::string& text = log_text();
  EXPECT_NE(text.find("Spawning llama-server: " + (realpeers_dir() / "llama-server").string() + " --model " +
                      (realpeers_dir() / "tiny-llama.gguf").string() + " --port 8090"),
            std::string::npos);
  EXPECT_EQ(text.find("invalid argument"), std::string::npos) << "the server refused one of the start arguments";
  EXPECT_NE(text.find("llama-server: "), std::string::npos) << "the server's own lines reach the log";
  const size_t ready = text.find("SDAR server active on port 8765");
  ASSERT_NE(ready, std::string::npos);
  EXPECT_NE(text.find("Model warmup complete in ", ready), std::string::npos);
  EXPECT_EQ(ipc("is_model_ready").at("value"), true);
}

TEST_F(RealLlamaRoad, AStreamedTurnIsShownAsItComesAndStored) {
  json answer = ipc("chat_send", {{"message", "Describe the walk along the river past the old mill"},
                                  {"tabId", "streamed"},
                                  {"maxTokens", 48}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  const json& value = answer["value"];
  const std::string content = value.at("content");
  EXPECT_FALSE(text::trim(content).empty());
  ASSERT_TRUE(value.at("conversation_id").is_string());
  ASSERT_TRUE(events->wait_for_done("streamed"));
  const std::vector<json> seen = events->chat("streamed");
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front()["event_type"], "delta");
  const json& done = seen.back();
  EXPECT_EQ(done["event_type"], "done");
  EXPECT_EQ(done["conversation_id"], value["conversation_id"]);
  // The speed is the server's own figure (48 tokens or fewer over its time).
  EXPECT_GT(done["timing"]["decode_tok_per_s"].get<double>(), 0.0) << done.dump();

  const std::vector<json> rows = stored(value["conversation_id"]);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["role"], "user");
  EXPECT_EQ(rows[1]["role"], "assistant");
  EXPECT_EQ(rows[1]["content"], content);
}

TEST_F(RealLlamaRoad, CancelStopsTheStreamAndKeepsWhatWasShown) {
  auto pending = chat_send_async({{"message", "Write a long account of every river in the region"}, {"tabId", "cancel"}});
  ASSERT_TRUE(wait_until(
      [&] {
        log_text();
        return !joined_deltas("cancel").empty();
      },
      seconds(240)));
  EXPECT_EQ(ipc("cancel_chat", {{"tabId", "cancel"}})["ok"], true);
  ASSERT_TRUE(wait_until(
      [&] {
        log_text();
        return pending.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
      },
      seconds(240)));
  const json answer = pending.get();
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  ASSERT_TRUE(events->wait_for_done("cancel"));
  EXPECT_TRUE(logged("Chat turn cancelled by user after "));
  // The answer is what was shown, far short of the 8192 tokens asked for.
  const std::string content = answer["value"]["content"];
  EXPECT_FALSE(content.empty());
  EXPECT_LT(events->chat("cancel").back()["timing"]["output_chars"].get<int>(), 8192);
  const std::vector<json> rows = stored(answer["value"]["conversation_id"]);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]["content"], content);
}

// The relay the application started, through the application's own
// client: streamed fragment by fragment, and whole with its metadata.
TEST_F(RealLlamaRoad, TheRelayStreamsAndAnswersWhole) {
  const mlx::HttpClient client{seconds(300), seconds(5)};
  const mlx::ChatMessages messages = {{{"role", "user"}, {"content", "Name three rivers"}}};
  std::vector<std::string> fragments;
  std::atomic<bool> cancel{false};
  std::optional<size_t> rollback;
  auto streamed = mlx::chat_stream_text(
      client, "http://127.0.0.1:8765", messages, 0.45f, 24, [&](const std::string& f) { fragments.push_back(f); },
      cancel, rollback);
  ASSERT_TRUE(streamed) << streamed.error();
  EXPECT_FALSE(fragments.empty());
  std::string joined;
  for (const auto& f : fragments) joined += f;
  EXPECT_EQ(*streamed, joined);

  auto whole = mlx::chat_completion(client, "http://127.0.0.1:8765", messages, 0.45f, 24);
  ASSERT_TRUE(whole) << whole.error();
  httplib::Client relay("127.0.0.1", 8765);
  relay.set_read_timeout(seconds(300));
  auto res = relay.Post("/v1/chat/completions",
                        json{{"messages", messages}, {"max_tokens", 16}, {"stream", false}}.dump(), "application/json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const json body = json::parse(res->body);
  EXPECT_EQ(body["model"], "lumra-rly-shielded");
  EXPECT_TRUE(body["choices"][0]["message"]["content"].is_string());
  EXPECT_GT(body["usage"]["completion_tokens"].get<int>(), 0) << "the model server's usage, passed on";
  EXPECT_TRUE(body["_rly_metadata"].is_object());
}

// A message longer than the context: the turn counts it with the server's
// tokenizer and refuses it before sending; the server's own refusal, met
// by the client directly and through the relay, reads the same way.
TEST_F(RealLlamaRoad, AMessageLongerThanTheContextIsAnsweredWithTheOverflowAndNothingEmptyIsStored) {
  const std::string message = longer_than_the_context();
  json answer = ipc("chat_send", {{"message", message}, {"tabId", "overflow"}});
  ASSERT_EQ(answer["ok"], false) << answer.dump().substr(0, 500);
  const std::string error = answer["error"];
  EXPECT_TRUE(error.starts_with(kOverflowStart) && error.find(" of 8192 tokens).") != std::string::npos) << error;
  const json conversations = ipc("get_conversations").at("value");
  std::string id;
  for (const json& c : conversations) {
    const std::vector<json> rows = stored(c["id"]);
    if (rows.size() == 2 && rows[0]["content"] == message) id = c["id"];
  }
  ASSERT_FALSE(id.empty()) << "the question is kept";
  const std::vector<json> rows = stored(id);
  EXPECT_EQ(rows[1]["content"], "Error: " + error);

  // The same tab takes a short message again.
  answer = ipc("chat_send", {{"message", "Describe the mill in one line"}, {"tabId", "overflow"}, {"maxTokens", 16}});
  EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 500);

  const mlx::HttpClient client{seconds(300), seconds(5)};
  const mlx::ChatMessages messages = {{{"role", "user"}, {"content", message}}};
  std::atomic<bool> cancel{false};
  std::optional<size_t> rollback;
  for (const char* base : {"http://127.0.0.1:8090", "http://127.0.0.1:8765"}) {
    auto refused = mlx::chat_stream_text(client, base, messages, 0.45f, 16, [](const std::string&) {}, cancel, rollback);
    ASSERT_FALSE(refused) << base;
    EXPECT_TRUE(refused.error().starts_with(kOverflowStart)) << base << ": " << refused.error();
    EXPECT_NE(refused.error().find(" of 8192 tokens)."), std::string::npos) << base << ": " << refused.error();
  }
}

// The tiny model has no projector: the turn says so before sending, and
// the server, asked directly, answers with its own message, not its body.
TEST_F(RealLlamaRoad, AnImageForAModelWithoutAProjectorIsSaidPlainly) {
  const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
  json answer = ipc("chat_send", {{"message", "What is on this picture?"}, {"tabId", "image"}, {"imageBase64", png}});
  ASSERT_EQ(answer["ok"], false) << answer.dump();
  EXPECT_TRUE(answer["error"].get<std::string>().starts_with("This model cannot read images")) << answer.dump();

  const mlx::HttpClient client{seconds(300), seconds(5)};
  const mlx::ChatMessages messages = {
      {{"role", "user"},
       {"content", json::array({{{"type", "text"}, {"text", "What is this?"}},
                                {{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64," + png}}}}})}}};
  std::atomic<bool> cancel{false};
  std::optional<size_t> rollback;
  auto refused = mlx::chat_stream_text(client, "http://127.0.0.1:8090", messages, 0.45f, 8, [](const std::string&) {},
                                       cancel, rollback);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Inference stream error (500 Internal Server Error): image input is not supported"))
      << refused.error();
  EXPECT_EQ(refused.error().find('{'), std::string::npos) << refused.error();
}

// Last: it kills the server.
TEST_F(RealLlamaRoad, TheWatchdogBringsBackAKilledServer) {
  const std::vector<pid_t> before = platform::listening_pids(8090);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(::kill(before[0], SIGKILL), 0);
  ASSERT_TRUE(logged("llama-server unhealthy — watchdog respawning"));
  ASSERT_TRUE(logged("llama-server respawned by watchdog on port 8090")) << log_text();
  const std::vector<pid_t> after = platform::listening_pids(8090);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0], before[0]);
  EXPECT_EQ(ipc("model_startup_status").at("value").at("chat_ready"), true);
  json answer = ipc("chat_send", {{"message", "Describe the mill again"}, {"tabId", "respawned"}, {"maxTokens", 16}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_FALSE(answer["value"]["content"].get<std::string>().empty());
}

}  // namespace
}  // namespace lumra::realpeer
