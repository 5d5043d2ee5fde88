// Start-up of `lumra-ai --headless` with an empty library, up to the first
// answered command: process start, logging, manifest, store creation and
// migration, setup, bridge, one POST /ipc round trip.
//   startup_bench [--benchmark_repetitions=N]   (LUMRA_APP_BINARY overrides the binary)
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "../tests/app_process.h"

namespace {

void BM_StartToFirstAnsweredCommand(benchmark::State& state) {
  for (auto _ : state) {
    lumra::testing::AppProcess app;  // returns once the bridge line is printed
    httplib::Client client("127.0.0.1", app.port());
    auto res = client.Post("/ipc/get_notes", {{"Authorization", "Bearer " + app.token()}}, "{}", "application/json");
    if (!res || res->status != 200) state.SkipWithError("no answer");
    state.PauseTiming();
    app.stop(SIGKILL);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstAnsweredCommand)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_NowCommandRoundTrip(benchmark::State& state) {
  lumra::testing::AppProcess app;
  httplib::Client client("127.0.0.1", app.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  httplib::Headers auth{{"Authorization", "Bearer " + app.token()}};
  for (auto _ : state) {
    auto res = client.Post("/ipc/get_pending_update", auth, "{}", "application/json");
    if (!res) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_NowCommandRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
