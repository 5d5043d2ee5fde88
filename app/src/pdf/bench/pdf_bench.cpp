// PDF export of a 20-page document.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "pdf/extract.h"
#include "pdf/generate.h"

namespace {

// The text is built outside the timed loop, so the figure covers generate_pdf alone, including the
// font lookup and the file write of each pass. Google Benchmark may call this function several
// times while it settles the iteration count.
void BM_Export20Pages(benchmark::State& state) {
  std::string content;
  for (int section = 0; section < 20; ++section) {
    content += "# Section " + std::to_string(section) + "\n";
    for (int i = 0; i < 17; ++i) {
      content += "- A bullet point with a few words in it\n";
      content += "A paragraph of ordinary prose that wraps over more than one line of the page, "
                 "so the layout engine has some real work to do on every line it sets.\n";
    }
  }
  const auto out = std::filesystem::temp_directory_path() / "lumra_pdf_bench.pdf";
  for (auto _ : state) {
    auto status = lumra::pdf::generate_pdf("Benchmark", content, out);
    if (!status) state.SkipWithError(status.error().c_str());
  }
  // Report the page count, so the figure stays tied to a 20-page export.
  if (auto text = lumra::pdf::extract_text(out)) {
    // The first page with text carries no marker, so the count starts at one: 19 markers mean 20
    // pages. Searching again from at + 1 moves past the marker just found.
    std::size_t pages = 1;
    for (std::size_t at = text->find("--- Page "); at != std::string::npos; at = text->find("--- Page ", at + 1)) ++pages;
    state.counters["pages"] = static_cast<double>(pages);
  }
  std::filesystem::remove(out);
}
BENCHMARK(BM_Export20Pages)->Unit(benchmark::kMillisecond);

}  // namespace
