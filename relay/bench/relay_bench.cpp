// What the relay adds to a stream: per-fragment latency (relay against a
// direct stream from the stand-in), and throughput with 16 concurrent
// streams. Both programs run as real processes on this machine.
//
// Per-fragment latency: each fragment carries the time the stand-in wrote
// it; the client notes when it arrived. The difference between the relayed
// and the direct figure is the relay's share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/stream_format.h"
#include "standin_harness/child_process.h"
#include "standin_harness/http_client.h"
#include "standin_harness/standin_process.h"

namespace {

using nlohmann::json;
using namespace lumra::test;

constexpr int kClockedFragments = 200;
constexpr int kBulkFragments = 500;
const std::string kStreamBody = R"({"messages":[{"role":"user","content":"Hi"}],"stream":true})";

// Each fragment carries the stand-in's monotonic clock at the moment it was
// written; fragments are 1 ms apart, so each travels on its own.
json clocked_script() {
  json steps = json::array();
  for (int k = 0; k < kClockedFragments; ++k) {
    steps.push_back({{"clock", true}});
    steps.push_back({{"delay_ms", 1}});
  }
  steps.push_back({{"done", true}});
  return {{"default", {{"steps", steps}}}};
}

json bulk_script() {
  json steps = json::array();
  for (int k = 0; k < kBulkFragments; ++k) steps.push_back({{"delta", "tok "}});
  steps.push_back({{"done", true}});
  return {{"default", {{"steps", steps}}}};
}

struct Relay {
  int port = 0;
  std::unique_ptr<ChildProcess> process;
  explicit Relay(const std::string& backend) {
    port = free_port();
    ProcessLaunch launch;
    launch.argv = {BLOCKRELAY_PATH};
    launch.set_env = {{"LUMRA_BACKEND_URL", backend}, {"LUMRA_RLY_PORT", std::to_string(port)}};
    process = std::make_unique<ChildProcess>(launch);
    while (http_get(url() + "/health", 1).status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// Streams one clocked reply; adds each fragment's travel time to `travel_ms`.
void clocked_stream(const std::string& chat_url, std::vector<double>& travel_ms) {
  std::string pending;
  http_post_stream(chat_url, kStreamBody, [&](std::string_view piece) {
    auto arrived = std::chrono::steady_clock::now().time_since_epoch();
    pending += piece;
    std::size_t end;
    while ((end = pending.find("\n\n")) != std::string::npos) {
      std::string event = pending.substr(0, end);
      pending.erase(0, end + 2);
      if (!event.starts_with("data: {")) continue;
      auto content = json::parse(event.substr(6))["choices"][0]["delta"]["content"];
      if (!content.is_string()) continue;
      auto sent = std::chrono::nanoseconds(std::stoll(content.get<std::string>()));
      travel_ms.push_back(std::chrono::duration<double, std::milli>(arrived - sent).count());
    }
    return true;
  });
}

void fragment_latency(benchmark::State& state, bool via_relay) {
  StandinProcess standin(clocked_script());
  std::unique_ptr<Relay> relay;
  std::string chat_url = standin.base_url() + "/v1/chat/completions";
  if (via_relay) {
    relay = std::make_unique<Relay>(standin.base_url());
    chat_url = relay->url() + "/v1/chat/completions";
  }
  std::vector<double> travel_ms;
  for (auto _ : state) clocked_stream(chat_url, travel_ms);
  // The median is what a fragment usually costs; a loaded machine's
  // scheduling stalls show in the 90th percentile.
  std::sort(travel_ms.begin(), travel_ms.end());
  state.counters["median_ms"] = travel_ms[travel_ms.size() / 2];
  state.counters["p90_ms"] = travel_ms[travel_ms.size() * 9 / 10];
}

void BM_FragmentLatencyDirect(benchmark::State& state) { fragment_latency(state, false); }
void BM_FragmentLatencyViaRelay(benchmark::State& state) { fragment_latency(state, true); }
BENCHMARK(BM_FragmentLatencyDirect)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FragmentLatencyViaRelay)->Iterations(5)->Unit(benchmark::kMillisecond);

std::unique_ptr<StandinProcess> bulk_standin;
std::unique_ptr<Relay> bulk_relay;

void bulk_streams(benchmark::State& state, bool via_relay) {
  if (state.thread_index() == 0 && !bulk_standin) {
    bulk_standin = std::make_unique<StandinProcess>(bulk_script());
    bulk_relay = std::make_unique<Relay>(bulk_standin->base_url());
  }
  // Wait for thread 0 to have started the servers.
  while (!bulk_relay) std::this_thread::yield();
  std::string base = via_relay ? bulk_relay->url() : bulk_standin->base_url();
  std::int64_t fragments = 0;
  for (auto _ : state) {
    auto response = http_post(base + "/v1/chat/completions", kStreamBody);
    if (!response.complete()) state.SkipWithError("stream failed");
    fragments += kBulkFragments;
  }
  state.SetItemsProcessed(fragments);
}

void BM_SixteenStreamsDirect(benchmark::State& state) { bulk_streams(state, false); }
void BM_SixteenStreamsViaRelay(benchmark::State& state) { bulk_streams(state, true); }
BENCHMARK(BM_SixteenStreamsDirect)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixteenStreamsViaRelay)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// The relay's own work per fragment: read one event line, write its chunk.
void BM_RewrapOneEvent(benchmark::State& state) {
  const std::string line =
      R"(data: {"choices":[{"finish_reason":null,"index":0,"delta":{"content":" caf\u00e9"}}],)"
      R"("created":1700000000,"id":"chatcmpl-1","model":"m","object":"chat.completion.chunk"})";
  for (auto _ : state) {
    auto parsed = lumra::relay::classify_stream_line(line);
    benchmark::DoNotOptimize(lumra::relay::relay_chunk(parsed.fragment));
  }
}
BENCHMARK(BM_RewrapOneEvent);

}  // namespace

BENCHMARK_MAIN();
