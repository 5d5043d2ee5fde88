// The turn's work per streamed delta: the stream filter, the visible-text
// bookkeeping, the repeated-block watch over the turn's text and the
// "delta" event, serialised as the bridge writes it. A long answer
// is 8192 one-token deltas; each must cost far less than a token takes to
// arrive.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "commands/chat/turn/streaming_round.h"

namespace lumra::chat::turn {
namespace {

constexpr int kDeltas = 8192;

// This thread's CPU time: unlike the wall clock it does not count the time
// the scheduler gave to other programs.
double thread_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// One-token deltas of ordinary prose that never repeats itself.
std::vector<std::string> one_token_deltas() {
  static const char* words[] = {"the", "plan", "covers", "budget", "travel", "Lyon", "museum", "market", "river",
                                "walk", "old", "town", "and", "food", "wine", "for", "two", "days", "with",
                                "a", "train", "from", "Paris", "at", "nine", "in", "spring", "or", "summer"};
  std::vector<std::string> out;
  uint32_t seed = 12345;
  for (int i = 0; i < kDeltas; ++i) {
    seed = seed * 1664525u + 1013904223u;
    std::string token = (i == 0 ? "" : " ") + std::string(words[(seed >> 8) % 29]);
    if ((seed >> 20) % 17 == 0) token += ".";
    if ((seed >> 20) % 97 == 0) token += "\n\n";
    out.push_back(std::move(token));
  }
  return out;
}

void BM_TurnDeltas8192OneTokenEach(benchmark::State& state) {
  const std::vector<std::string> deltas = one_token_deltas();
  double total_us = 0, max_us = 0, max_cpu_us = 0;
  int64_t measured = 0;
  std::vector<double> all_us;
  for (auto _ : state) {
    state::EventSink sink;
    size_t bytes = 0;
    sink.subscribe([&](const std::string& name, const nlohmann::ordered_json& payload) {
      bytes += name.size() + payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).size();
    });
    TurnEvents events(sink, "tab-1");
    TurnState turn;
    RoundStream round(turn, events);
    for (const std::string& delta : deltas) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = thread_cpu_us();
      round.on_delta(delta);
      max_cpu_us = std::max(max_cpu_us, thread_cpu_us() - cpu_start);
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      total_us += us;
      max_us = std::max(max_us, us);
      all_us.push_back(us);
      ++measured;
    }
    round.end();
    benchmark::DoNotOptimize(bytes);
    if (turn.rollback_point) state.SkipWithError("the generated prose was taken for a loop");
  }
  state.counters["per_delta_mean_us"] = total_us / static_cast<double>(measured);
  state.counters["per_delta_max_us"] = max_us;
  state.counters["per_delta_max_cpu_us"] = max_cpu_us;
  // On a shared machine the maximum is often a preemption; the tail shows
  // whether any delta is costly by itself.
  std::sort(all_us.begin(), all_us.end());
  state.counters["per_delta_p999_us"] = all_us[all_us.size() * 999 / 1000];
  state.counters["over_1ms"] = static_cast<double>(all_us.end() - std::upper_bound(all_us.begin(), all_us.end(), 1000.0));
  state.SetItemsProcessed(measured);
}
BENCHMARK(BM_TurnDeltas8192OneTokenEach)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lumra::chat::turn

BENCHMARK_MAIN();
