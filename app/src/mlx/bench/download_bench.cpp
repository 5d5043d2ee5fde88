// The model download against `curl -o` on loopback: the same server and
// body, each file flushed to disk (ours by the download itself, curl's by
// an fsync after curl ends). Prints throughput, the ratio and the rate of
// progress events.
//
//   lumra_mlx_download_bench [MiB=1024] [runs=3] [folder=$TMPDIR]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mlx/model_download.h"
#include "test_support/download_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using lumra::testing::DownloadServer;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller keeps the run order. With an even count it takes the upper of
// the two middle values: 1, 2, 3, 4 gives 3. The list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = argc > 3 ? argv[3] : (tmp ? tmp : "/tmp");
  // Shifting by 20 turns MiB into bytes: 1024 becomes 1073741824.
  const uint64_t size = mib << 20;

  std::string templ = (base / "lumra-download-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, which is why the template is a writable string. The unique
  // folder keeps parallel runs apart.
  const std::filesystem::path folder = ::mkdtemp(templ.data());
  DownloadServer server;
  server.route("/model", {.size = size, .piece = 1 << 20});

  lumra::state::AppStateOptions options;
  options.data_dir = folder / "lumra-ai";
  // The opener always fails, so the run has no local store.
  options.open_store = []() -> lumra::Result<lumra::store::LocalStore> { return lumra::fail("no store"); };
  auto app = *lumra::state::create_app_state(options);
  // One default record stands in for both children; no process is behind it.
  auto held = std::make_shared<lumra::state::ChildProcess>();
  app->inference.hold_children(lumra::state::ServerChildren{held, held});  // no stack start
  std::atomic<uint64_t> events{0};
  // The callback ignores its arguments, so it counts every event it is handed, whatever its name.
  app->events.subscribe([&](const std::string&, const nlohmann::ordered_json&) { ++events; });
  lumra::state::Runtime runtime;

  std::vector<double> ours, curl, event_rates;
  uint64_t events_per_run = 0;
  const std::filesystem::path model = folder / "lumra-ai" / "models" / "lumra-Q4_K_M.gguf";
  const std::filesystem::path curl_file = folder / "curl.out";
  for (int run = 0; run < runs; ++run) {
    events = 0;
    auto start = Clock::now();
    auto result = lumra::mlx::start_model_download({app, &runtime}, server.url("/model"));
    const double elapsed = seconds_since(start);
    // The size is checked too, so that a download reported as successful but cut short cannot
    // enter the figures.
    if (!result || std::filesystem::file_size(model) != size) {
      std::fprintf(stderr, "download failed: %s\n", result ? "wrong size" : result.error().c_str());
      return 1;
    }
    ours.push_back(elapsed);
    events_per_run = events.load();
    event_rates.push_back(static_cast<double>(events_per_run) / elapsed);
    // Removed outside the timed part, so the next run starts without a finished model and the disk
    // holds one body at a time.
    std::filesystem::remove(model);

    start = Clock::now();
    const std::string command = "curl -s -o " + curl_file.string() + " " + server.url("/model");
    // The time measured for curl includes starting the shell and the curl process, which weighs
    // more the smaller the body is.
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    // fsync acts on the file, not on what this descriptor wrote, so reopening it read-only is
    // enough. The clock is read only after it.
    const int fd = ::open(curl_file.c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    curl.push_back(seconds_since(start));
    std::filesystem::remove(curl_file);
  }
  std::filesystem::remove_all(folder);

  // Rates use decimal megabytes while the body is given in MiB: 1024 MiB is about 1074 MB, so 2 s
  // gives 537 MB/s.
  const double mb = static_cast<double>(size) / 1e6;
  const double ours_s = median(ours), curl_s = median(curl);
  std::printf("body: %llu MiB on loopback, %d runs (median), folder %s\n", static_cast<unsigned long long>(mib), runs,
              base.c_str());
  std::printf("start_model_download: %.2f s  %.0f MB/s\n", ours_s, mb / ours_s);
  std::printf("curl -o + fsync:      %.2f s  %.0f MB/s\n", curl_s, mb / curl_s);
  // Below 1 means our download took less time than curl.
  std::printf("ours / curl time:     %.2f\n", ours_s / curl_s);
  // The count is that of the last run, as it is reset for each; the rate is the median over the
  // runs.
  std::printf("progress events:      %llu per run, %.0f per second\n", static_cast<unsigned long long>(events_per_run),
              median(event_rates));
  return 0;
}
