// The check that a prompt fits the model's context before it is sent.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "commands/chat/turn/prompt_fit.h"
#include "mlx/model_server.h"

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;

TEST(PromptEstimate, TextTokens) {
  struct Case {
    const char* name;
    std::string text;
    uint64_t tokens;
  };
  const Case cases[] = {
      {"nothing", "", 0},
      {"short words one each", "the cat sat", 3},
      {"a word per four letters", "extraordinary", 4},
      {"spaces are free, breaks are not", "a  b\n\nc", 5},
      {"digits one each", "2026-08-18", 10},
      {"punctuation one each", "Hi, there!", 5},
      {"other characters one each", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", 4},
      {"an invalid byte counts once", "a\xC3" "b", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(estimate_text_tokens(c.text), c.tokens) << c.name;
}

TEST(PromptEstimate, MessagesCountTheirTextAndAFrameEach) {
  const std::vector<Json> messages = {
      {{"role", "system"}, {"content", "Be brief."}},
      {{"role", "user"},
       {"content", Json::array({Json{{"type", "text"}, {"text", "what is this"}},
                                Json{{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64,AAAA"}}}}})}},
      {{"role", "assistant"}, {"content", nullptr}},
  };
  EXPECT_EQ(estimate_prompt_tokens(messages), (8 + 4) + (8 + 3) + 8);
}

// Counted by the server, the figure is given; an estimate is not.
TEST(PromptEstimate, OverflowText) {
  EXPECT_FALSE(prompt_overflow({8191, true}, 8192));
  EXPECT_EQ(prompt_overflow({9028, true}, 8192),
            "This conversation is longer than the model's context (9028 of 8192 tokens). Start a new chat, or send a "
            "shorter message.");
  EXPECT_EQ(prompt_overflow({12000, false}, 8192),
            "This conversation is longer than the model's context. Start a new chat, or send a shorter message.");
}

// Without a server to ask, the estimate stands; below half the context
// nobody is asked.
TEST(PromptEstimate, MeasureFallsBackToTheEstimate) {
  const platform::HttpClient client{std::chrono::seconds(1), std::chrono::seconds(1)};
  const std::vector<Json> small = {{{"role", "user"}, {"content", "the cat sat"}}};
  EXPECT_EQ(measure_prompt(client, "http://127.0.0.1:1", small, 8192).tokens, 11u);
  EXPECT_FALSE(measure_prompt(client, "http://127.0.0.1:1", small, 8192).counted);
  EXPECT_FALSE(measure_prompt(client, "http://127.0.0.1:1", small, 16).counted);
}

// A model server's /tokenize that answers one token per byte and counts
// how often it was asked.
class TokenizeServer {
 public:
  TokenizeServer() {
    server_.Post("/tokenize", [this](const httplib::Request& req, httplib::Response& res) {
      ++asked_;
      const size_t bytes = Json::parse(req.body)["content"].get<std::string>().size();
      res.set_content(Json{{"tokens", std::vector<int>(bytes, 1)}}.dump(), "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopped before it runs, it would never return.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~TokenizeServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int asked() const { return asked_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> asked_{0};
};

// Near the limit the large texts are the server's count, each asked for
// once per started server: the system prompt is not sent again each turn.
TEST(PromptEstimate, NearTheLimitTheServerCountsEachLargeTextOnce) {
  TokenizeServer server;
  const platform::HttpClient client{std::chrono::seconds(5), std::chrono::seconds(5)};
  const std::string system(600, 'x');  // an estimate of 150, a count of 600
  std::vector<Json> messages = {{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", "the cat sat"}}};
  mlx::record_server_launch(mlx::ServerLaunch{300, false});
  PromptSize size = measure_prompt(client, server.url(), messages, 300);
  EXPECT_TRUE(size.counted);
  EXPECT_EQ(size.tokens, 8 + 600 + 8 + 3);
  messages.push_back({{"role", "user"}, {"content", "and then?"}});
  size = measure_prompt(client, server.url(), messages, 300);
  EXPECT_EQ(size.tokens, 8 + 600 + 8 + 3 + 8 + 3);
  EXPECT_EQ(server.asked(), 1);
  // A new server counts afresh.
  mlx::record_server_launch(mlx::ServerLaunch{300, false});
  (void)measure_prompt(client, server.url(), messages, 300);
  EXPECT_EQ(server.asked(), 2);
  mlx::record_server_launch(std::nullopt);
}

}  // namespace
}  // namespace lumra::chat::turn
