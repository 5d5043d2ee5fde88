// Parse cost of the streamed chat client per fragment: one event in the
// form llama-server sends, cut into the pieces a socket may deliver. It has
// to stay negligible next to a model's token rate (well under 10 µs).
#include <benchmark/benchmark.h>

#include "mlx/chat_client.h"
#include "mlx/sse.h"

namespace {

std::string llama_event(const std::string& content) {
  return R"(data: {"choices":[{"finish_reason":null,"index":0,"delta":{"content":")" + content +
         R"("}}],"created":1765800000,"id":"chatcmpl-3Xc9pQ2mVb7Lr1sT8yZ0aKd4","model":"lumra-Q4_K_M.gguf",)"
         R"("system_fingerprint":"b6123-0a1b2c3d","object":"chat.completion.chunk"})"
         "\n\n";
}

void ParseSseDelta(benchmark::State& state) {
  const std::string event = llama_event(" token");
  for (auto _ : state) benchmark::DoNotOptimize(lumra::mlx::parse_sse_delta(event));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseSseDelta);

// The whole per-fragment path of chat_stream_text: split, decode, delta,
// finish-reason check, callback. `range(0)` pieces per event.
void StreamFragment(benchmark::State& state) {
  const std::string event = llama_event(" w\xC3\xB6rd");
  const size_t pieces = static_cast<size_t>(state.range(0));
  const size_t step = (event.size() + pieces - 1) / pieces;
  size_t handed = 0;
  lumra::mlx::SseTextStream stream([&](const std::string&) { ++handed; }, nullptr, nullptr);
  for (auto _ : state) {
    for (size_t at = 0; at < event.size(); at += step) stream.feed(std::string_view(event).substr(at, step));
  }
  benchmark::DoNotOptimize(handed);
  state.SetItemsProcessed(state.iterations());
  state.counters["text_bytes"] = static_cast<double>(stream.text().size());
}
BENCHMARK(StreamFragment)->Arg(1)->Arg(4)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
