// The time the application adds to a real llama-server's first and last
// token, in one run: the real `lumra-ai --headless` starts llama.cpp's
// server (the tiny random-weight model of LUMRA_REALPEERS_DIR) and the
// relay, then each repetition asks the same question three ways, with the
// very messages a chat turn sends (the application's own system prompt and
// assembly):
//   direct     a plain HTTP client reading the server's events itself; the
//              server's own timings (prompt and decode) are noted too
//   client     the application's chat client (mlx::chat_stream_text) in
//              this process
//   chat_send  the whole road: bridge, chat turn, stream filter, /events
// Each figure is a median with its range, from the moment the request
// left; "added" is the median's difference to the direct path. The order
// of the three rotates per repetition so the prompt cache favours none.
//
// It uses the fixed model ports, so it runs only in a private network:
//   test_support/shared/in_netns.sh build/app/src/mlx/realpeer_latency_bench [repetitions] [tokens]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <string>
#include <thread>
#include <vector>

#include "commands/chat/message_classifiers.h"
#include "commands/chat/turn/message_assembly.h"
#include "commands/chat/turn/prompt_fit.h"
#include "commands/chat/turn/system_prompt.h"
#include "mlx/chat_client.h"
#include "test_support/app_events.h"
#include "test_support/app_process.h"
#include "test_support/spread.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

using lumra::testing::ms_since;
using lumra::testing::show;
using lumra::testing::Spread;
using lumra::testing::spread;

struct Timing {
  double first_ms = -1, last_ms = -1;
  double server_prompt_ms = -1, server_decode_ms = -1;
  int tokens = 0;
};

// The messages of a turn's first round for `message` in a fresh tab, as
// the application assembles them (its home folder, no model notes).
std::vector<Json> turn_messages(const std::string& message, const fs::path& home) {
  ::setenv("HOME", home.c_str(), 1);
  lumra::chat::turn::PromptChoice choice{std::nullopt, std::nullopt, "", lumra::chat::turn::home_directory_text()};
  const std::string system = lumra::chat::turn::build_system_prompt(choice, [] { return lumra::chat::lumra_v18_mode(); });
  const lumra::chat::SessionMessage user{"u", "user", message, "t"};
  return lumra::chat::turn::assemble_first_round(system, {user}, std::nullopt, message, std::nullopt).messages;
}

Timing direct(const std::vector<Json>& messages, uint32_t tokens) {
  httplib::Client client("127.0.0.1", 8090);
  client.set_read_timeout(std::chrono::seconds(600));
  Timing t;
  std::string unparsed;
  httplib::Request req;
  req.method = "POST";
  req.path = "/v1/chat/completions";
  req.headers = {{"Content-Type", "application/json"}};
  req.body = lumra::mlx::chat_request_body(messages, 0.45f, tokens, true);
  const Clock::time_point start = Clock::now();
  req.content_receiver = [&](const char* data, size_t len, uint64_t, uint64_t) {
    unparsed.append(data, len);
    for (size_t end; (end = unparsed.find('\n')) != std::string::npos;) {
      const std::string line = unparsed.substr(0, end);
      unparsed.erase(0, end + 1);
      if (!line.starts_with("data: ") || line == "data: [DONE]") continue;
      const Json event = Json::parse(line.substr(6), nullptr, false);
      if (!event.is_object()) continue;
      if (event.contains("timings")) {
        t.server_prompt_ms = event["timings"].value("prompt_ms", -1.0);
        t.server_decode_ms = event["timings"].value("predicted_ms", -1.0);
        t.tokens = event["timings"].value("predicted_n", 0);
      }
      const Json choices = event.value("choices", Json::array());
      if (choices.empty() || !choices[0].contains("delta")) continue;
      const Json content = choices[0]["delta"].value("content", Json());
      if (!content.is_string() || content.get<std::string>().empty()) continue;
      const double at = ms_since(start);
      if (t.first_ms < 0) t.first_ms = at;
      t.last_ms = at;
    }
    return true;
  };
  client.send(req);
  return t;
}

Timing app_client(const std::vector<Json>& messages, uint32_t tokens) {
  const lumra::mlx::HttpClient client{std::chrono::seconds(600), std::chrono::seconds(5)};
  Timing t;
  std::atomic<bool> cancel{false};
  std::optional<size_t> rollback;
  const Clock::time_point start = Clock::now();
  (void)lumra::mlx::chat_stream_text(
      client, "http://127.0.0.1:8090", messages, 0.45f, tokens,
      [&](const std::string&) {
        const double at = ms_since(start);
        if (t.first_ms < 0) t.first_ms = at;
        t.last_ms = at;
      },
      cancel, rollback);
  return t;
}

Timing chat_send(lumra::testing::AppProcess& app, lumra::testing::EventStream& events, const std::string& tab,
                 const std::string& message, uint32_t tokens) {
  httplib::Client client("127.0.0.1", app.port());
  client.set_read_timeout(std::chrono::seconds(600));
  const Json args = {{"message", message}, {"tabId", tab}, {"maxTokens", tokens}};
  const Clock::time_point start = Clock::now();
  auto answer = client.Post("/ipc/chat_send", {{"Authorization", "Bearer " + app.token()}}, args.dump(), "application/json");
  if (!answer || answer->body.find("\"ok\":true") == std::string::npos)
    std::fprintf(stderr, "chat_send failed: %s\n", answer ? answer->body.substr(0, 300).c_str() : "no answer");
  events.wait_for_done(tab, 1, std::chrono::seconds(60));
  // Each delta as the page's /events stream received it.
  Timing t;
  for (const lumra::testing::Frame& f : events.frames()) {
    if (f.name != "chat-event") continue;
    const Json p = Json::parse(f.data, nullptr, false);
    if (!p.is_object() || p.value("tab_id", "") != tab || p.value("event_type", "") != "delta") continue;
    const double at = std::chrono::duration<double, std::milli>(f.received - start).count();
    if (t.first_ms < 0) t.first_ms = at;
    t.last_ms = at;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("LUMRA_TEST_PRIVATE_NET") == nullptr) {
    std::fprintf(stderr, "run this through test_support/shared/in_netns.sh (it uses ports 8090 and 8765)\n");
    return 2;
  }
  // The client's own warnings (an answer cut at its token limit) are
  // expected here: every answer is.
  spdlog::set_level(spdlog::level::err);
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const uint32_t tokens = argc > 2 ? static_cast<uint32_t>(std::max(1, std::atoi(argv[2]))) : 64;
  const char* dir_env = std::getenv("LUMRA_REALPEERS_DIR");
  const fs::path peers = dir_env && *dir_env ? fs::path(dir_env) : fs::path(LUMRA_REALPEERS_DIR);
  if (!fs::exists(peers / "llama-server") || !fs::exists(peers / "tiny-llama.gguf")) {
    std::fprintf(stderr, "no real llama-server in %s (set LUMRA_REALPEERS_DIR)\n", peers.c_str());
    return 2;
  }

  lumra::testing::AppProcessOptions options;
  options.env = {{"LUMRA_LLAMA-SERVER", (peers / "llama-server").string()},
                 {"LUMRA_BLOCKRELAY", LUMRA_BENCH_BLOCKRELAY},
                 {"LUMRA_MODEL_PATH", (peers / "tiny-llama.gguf").string()},
                 {"LLAMA_ARG_THREADS", "1"},
                 {"LUMRA_TEST_TIMINGS", "health_poll=50,port_free_pause=50"},
                 {"SPDLOG_LEVEL", "warn"},
                 {"LUMRA_CHAT_BACKEND", ""}};
  lumra::testing::AppProcess app(options);
  app.set_ipc_timeout(std::chrono::seconds(600));
  for (int i = 0; i < 2400 && app.ipc("is_model_ready")["value"] != true; ++i) {
    (void)app.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  lumra::testing::EventStream events(app.port(), app.token());
  const fs::path home = app.data_home();

  // One unmeasured turn fills the server's cache with the system prompt.
  chat_send(app, events, "warm", "Describe the mill by the river", tokens);

  std::map<std::string, std::vector<Timing>> rows;
  const std::vector<std::string> paths = {"direct", "client", "chat_send"};
  for (int r = 0; r < reps; ++r) {
    for (size_t k = 0; k < paths.size(); ++k) {
      const std::string& path = paths[(k + static_cast<size_t>(r)) % paths.size()];
      // Same length for every path, different text, so no answer is cached.
      const std::string message = "Describe walk " + std::to_string(100 + r) + " " + path.substr(0, 3) + " by the river";
      Timing t;
      if (path == "direct") t = direct(turn_messages(message, home), tokens);
      else if (path == "client") t = app_client(turn_messages(message, home), tokens);
      else t = chat_send(app, events, "rep-" + std::to_string(r), message, tokens);
      rows[path].push_back(t);
      (void)app.output();
    }
  }

  auto column = [&](const std::string& path, double Timing::*field) {
    std::vector<double> v;
    for (const Timing& t : rows[path])
      if (t.*field >= 0) v.push_back(t.*field);
    return spread(v);
  };
  std::printf("%d repetitions of a %u-token answer from the real llama-server (tiny model, 1 thread); median (min-max)\n\n",
              reps, tokens);
  // The first round's prompt by the turn's estimate and by the server's
  // own tokenizer (asked whatever the estimate says).
  const std::vector<Json> sample = turn_messages("Describe walk 100 dir by the river", home);
  const lumra::platform::HttpClient quick{std::chrono::seconds(10), std::chrono::seconds(5)};
  const auto counted = lumra::chat::turn::measure_prompt(quick, "http://127.0.0.1:8090", sample, 1);
  std::printf("  first round's prompt: estimate %llu tokens, the server's count %llu%s\n",
              static_cast<unsigned long long>(lumra::chat::turn::estimate_prompt_tokens(sample)),
              static_cast<unsigned long long>(counted.tokens), counted.counted ? "" : " (not counted)");
  const Spread direct_first = column("direct", &Timing::first_ms);
  const Spread direct_last = column("direct", &Timing::last_ms);
  std::printf("  server's own timings: prompt %s, decode %s\n", show(column("direct", &Timing::server_prompt_ms)).c_str(),
              show(column("direct", &Timing::server_decode_ms)).c_str());
  // Within a repetition the three asked the same server one after another:
  // the paired difference to the direct path is the finer figure.
  auto paired = [&](const std::string& path, double Timing::*field) {
    std::vector<double> v;
    for (size_t r = 0; r < rows[path].size(); ++r) {
      const double a = rows[path][r].*field, b = rows["direct"][r].*field;
      if (a >= 0 && b >= 0) v.push_back(a - b);
    }
    return spread(v);
  };
  for (const std::string& path : paths) {
    std::printf("  %-10s first token %s  last token %s\n", path.c_str(), show(column(path, &Timing::first_ms)).c_str(),
                show(column(path, &Timing::last_ms)).c_str());
    if (path != "direct")
      std::printf("  %-10s added, paired: first %s  last %s\n", "", show(paired(path, &Timing::first_ms)).c_str(),
                  show(paired(path, &Timing::last_ms)).c_str());
  }
  (void)direct_first;
  (void)direct_last;
  app.stop();
  return 0;
}
