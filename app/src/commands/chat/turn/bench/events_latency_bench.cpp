// How long a streamed piece takes from the model server to the interface:
// the stand-in writes fragments that carry its monotonic clock, the real
// `lumra-ai --headless` runs them through a chat turn, and a client of
// /events notes when each arrives. Each fragment is followed by more text
// than the stream filter holds back, so its clock is released by its own
// fragment and the hold-back does not count.
//
// It uses the fixed model ports and the application's exit handling frees
// them, so it runs only in a private network namespace:
//   test_support/shared/in_netns.sh build/app/src/commands/chat/turn/chat_events_latency_bench
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "test_support/app_process.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kFragments = 1000;

int64_t now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

}  // namespace

int main() {
  if (std::getenv("LUMRA_TEST_PRIVATE_NET") == nullptr) {
    std::fprintf(stderr, "run this through test_support/shared/in_netns.sh (it uses ports 8090 and 8765)\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lumra-latency-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "model");
  std::ofstream(dir / "model" / "lumra-Q4_K_M.gguf") << "GGUF";
  Json steps = Json::array();
  for (int i = 0; i < kFragments; ++i) {
    steps.push_back({{"clock", true}, {"pad", 70}});
    steps.push_back({{"delay_ms", 2}});
  }
  const Json script = {{"replies", Json::array({{{"when", {{"stream", true}}}, {"steps", steps}}})},
                       {"default", {{"text", "ok"}}}};
  std::ofstream(dir / "script.json") << script.dump();

  lumra::testing::AppProcessOptions options;
  options.env = {{"LUMRA_LLAMA-SERVER", LUMRA_BENCH_STANDIN},
                 {"LUMRA_BLOCKRELAY", LUMRA_BENCH_BLOCKRELAY},
                 {"LUMRA_MODEL_PATH", (dir / "model" / "lumra-Q4_K_M.gguf").string()},
                 {"LUMRA_STANDIN_SCRIPT", (dir / "script.json").string()},
                 {"LUMRA_TEST_TIMINGS", "health_poll=50,port_free_pause=50"},
                 {"SPDLOG_LEVEL", "warn"}};
  lumra::testing::AppProcess app(options);
  httplib::Client control("127.0.0.1", app.port());
  const httplib::Headers auth = {{"Authorization", "Bearer " + app.token()}};
  for (int i = 0; i < 400; ++i) {
    auto ready = control.Post("/ipc/is_model_ready", auth, "{}", "application/json");
    if (ready && Json::parse(ready->body)["value"] == true) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  std::vector<double> latencies_ms;
  std::mutex mutex;
  bool connected = false;
  std::thread reader([&] {
    httplib::Client client("127.0.0.1", app.port());
    client.set_read_timeout(std::chrono::seconds(60));
    std::string unparsed;
    const std::regex clock_re("[0-9]{12,}");
    client.Get("/events", auth, [&](const char* data, size_t len) {
      const int64_t arrived = now_ns();
      unparsed.append(data, len);
      for (size_t end; (end = unparsed.find("\n\n")) != std::string::npos;) {
        std::string frame = unparsed.substr(0, end);
        unparsed.erase(0, end + 2);
        std::lock_guard guard(mutex);
        if (frame.find(": connected") != std::string::npos) connected = true;
        const size_t data_at = frame.find("\ndata: ");
        if (frame.rfind("event: chat-event", 0) != 0 || data_at == std::string::npos) continue;
        Json payload = Json::parse(frame.substr(data_at + 7));
        if (payload["event_type"] == "done") return false;
        if (payload["event_type"] != "delta") continue;
        const std::string content = payload["content"];
        for (std::sregex_iterator it(content.begin(), content.end(), clock_re), last; it != last; ++it)
          latencies_ms.push_back(static_cast<double>(arrived - std::stoll(it->str())) / 1e6);
      }
      return true;
    });
  });
  while (true) {
    std::lock_guard guard(mutex);
    if (connected) break;
  }
  httplib::Client chat("127.0.0.1", app.port());
  chat.set_read_timeout(std::chrono::seconds(60));
  chat.Post("/ipc/chat_send", auth, R"({"message":"Summarise the plan","tabId":"bench"})", "application/json");
  reader.join();
  app.stop();
  std::filesystem::remove_all(dir);

  std::sort(latencies_ms.begin(), latencies_ms.end());
  if (latencies_ms.empty()) {
    std::fprintf(stderr, "no fragment arrived\n");
    return 1;
  }
  auto at = [&](double q) { return latencies_ms[static_cast<size_t>(q * static_cast<double>(latencies_ms.size() - 1))]; };
  std::printf("stand-in write to /events client, %zu fragments: p50 %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms\n",
              latencies_ms.size(), at(0.5), at(0.9), at(0.99), latencies_ms.back());
  return 0;
}
