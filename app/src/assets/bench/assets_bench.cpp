// Serving the embedded interface: every request decompresses its entry.
#include <benchmark/benchmark.h>

#include "assets/asset_table.h"
#include "assets/resolve.h"

namespace {

void BM_ResolveRoute(benchmark::State& state) {
  const auto& assets = lumra::assets::embedded_assets();
  for (auto _ : state) benchmark::DoNotOptimize(lumra::assets::resolve_request(assets, "/editor/3f2a-77"));
}
BENCHMARK(BM_ResolveRoute)->Unit(benchmark::kMicrosecond);

// The whole interface as a first page load fetches it.
void BM_DecompressEveryEntry(benchmark::State& state) {
  const auto& assets = lumra::assets::embedded_assets();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& entry : assets.entries) {
      auto content = lumra::assets::brotli_decompress(entry.brotli);
      bytes += content ? content->size() : 0;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DecompressEveryEntry)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
