// read_image of a 25 MiB file through the dispatcher: the time a now
// command holds the serial thread, and the peak memory of building the
// answer (reported as the process's high-water mark after the run).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "commands/app_shell/app_files.h"
#include "commands/app_shell/register.h"
#include "dispatch/dispatcher.h"
#include "state/app_handle.h"
#include "state/app_state.h"

namespace {

using namespace lumra;

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ReadImage25MiB(benchmark::State& bench) {
  char templ[] = "/tmp/lumra-read-image-bench-XXXXXX";
  const std::filesystem::path root = ::mkdtemp(templ);
  state::AppStateOptions options;
  options.data_dir = root / "lumra-ai";
  options.open_store = []() -> Result<store::LocalStore> { return fail("no library"); };
  auto app = state::create_app_state(options);
  state::Runtime runtime;
  dispatch::CommandTable table;
  app_shell::register_app_files_commands(table);
  dispatch::Dispatcher dispatcher(std::move(table), runtime);
  dispatcher.manage(*app);

  std::filesystem::create_directories(options.data_dir / "images");
  const auto image = options.data_dir / "images" / "big.png";
  {
    std::string bytes(app_shell::kMaxImageBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) & 0xFF);
    std::ofstream(image, std::ios::binary) << bytes;
  }
  const long before = peak_rss_kib();
  for (auto _ : bench) {
    dispatch::Answer answer = fail("not answered");
    // A now command holds the serial thread from invoke until its reply.
    dispatcher.invoke("read_image", dispatch::Payload::json({{"path", image.string()}}),
                      [&](dispatch::Answer a) { answer = std::move(a); });
    if (!answer || answer->size() != app_shell::kMaxImageBytes) bench.SkipWithError("read_image failed");
    if (bench.range(0) == 1) {
      // What a bridge then does with the answer on its own thread.
      std::string text = answer->dump();
      benchmark::DoNotOptimize(text);
    }
    bench.PauseTiming();
    answer = fail("dropped");
    bench.ResumeTiming();
  }
  bench.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
  bench.counters["rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024.0;
  std::filesystem::remove_all(root);
}
// Arg 0: the dispatcher's answer only; arg 1: also its JSON text.
BENCHMARK(BM_ReadImage25MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
