// The library tools against the store operations they wrap: search_library
// over a generated library of 10k documents (the store benchmark's) against
// the same full-text searches called directly, and analyze_data over a
// workbook of 100k numeric cells.
#include <benchmark/benchmark.h>

#include <memory>

#include "chunks/chunks.h"
#include "chunks/text_chunks.h"
#include "commands/tools/data_analysis.h"
#include "commands/tools/execute_tool.h"
#include "library_fixture.h"
#include "spreadsheets/spreadsheets.h"
#include "store/local_store.h"

namespace lumra::tools {
namespace {

ToolContext context_over(const std::filesystem::path& db) {
  auto store = store::open_at(db);
  if (!store) throw std::runtime_error(store.error());
  ToolContext context;
  context.store = std::make_shared<state::StoreSlot>();
  context.store->store = std::move(*store);
  return context;
}

ToolContext& library_context() {
  static ToolContext context = context_over(store::bench::library());
  return context;
}

// Words of the generated vocabulary (passages found), and a word in none of
// them (all three searches run and find nothing).
const char* kQueries[] = {"kalo", "renmi", "sato vel", "dorqui", "anest"};
const char* kMissing = "zzqx";

void BM_SearchLibrary(benchmark::State& state) {
  auto& context = library_context();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(execute_tool("search_library", {{"query", kQueries[i++ % 5]}}, context));
  }
}
BENCHMARK(BM_SearchLibrary)->Unit(benchmark::kMillisecond);

// What the tool asks of the store when passages are found.
void BM_StoreChunkSearch(benchmark::State& state) {
  auto& context = library_context();
  const auto& s = *context.store->store;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store::chunk_search(s, store::fts5_quote_terms(kQueries[i++ % 5]), 8));
  }
}
BENCHMARK(BM_StoreChunkSearch)->Unit(benchmark::kMillisecond);

void BM_SearchLibraryNothingFound(benchmark::State& state) {
  auto& context = library_context();
  for (auto _ : state) benchmark::DoNotOptimize(execute_tool("search_library", {{"query", kMissing}}, context));
}
BENCHMARK(BM_SearchLibraryNothingFound)->Unit(benchmark::kMillisecond);

// The three searches the tool runs when nothing matches.
void BM_StoreThreeSearchesNothingFound(benchmark::State& state) {
  auto& context = library_context();
  const auto& s = *context.store->store;
  const std::string match = store::fts5_quote_terms(kMissing);
  for (auto _ : state) {
    benchmark::DoNotOptimize(store::chunk_search(s, match, 8));
    benchmark::DoNotOptimize(store::doc_search_rag(s, match, kMissing));
    benchmark::DoNotOptimize(store::note_search_rag(s, match, kMissing));
  }
}
BENCHMARK(BM_StoreThreeSearchesNothingFound)->Unit(benchmark::kMillisecond);

// A workbook of 10 columns x 10,000 rows of numbers: 100k cells.
struct Workbook100k {
  std::filesystem::path dir;
  ToolContext context;
  std::string id;
  Workbook100k() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumra-tools-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    context = context_over(dir / "lumra.db");
    const auto& s = *context.store->store;
    if (auto m = store::migrate(*context.store->store); !m) throw std::runtime_error(m.error());
    nlohmann::json cells = nlohmann::json::object();
    for (int row = 1; row <= 10000; ++row) {
      for (int col = 0; col < 10; ++col) {
        const double v = (row * 37 + col * 101) % 1000 / 10.0 + (row % 97 == 0 ? 500 : 0);
        cells[std::string(1, static_cast<char>('A' + col)) + std::to_string(row)] = {{"raw", nlohmann::json(v).dump()}};
      }
    }
    nlohmann::json data = {{"sheets", {{{"cells", std::move(cells)}, {"id", "s"}, {"name", "Sheet 1"}}}}};
    id = store::spreadsheet_create(s, "Big", data, std::nullopt).value().id;
  }
  ~Workbook100k() {
    context = {};
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Workbook100k& workbook() {
  static Workbook100k w;
  return w;
}

void BM_AnalyzeData100kCells(benchmark::State& state) {
  auto& w = workbook();
  const char* operations[] = {"summary", "trend", "outliers", "correlate"};
  const nlohmann::json args = {{"spreadsheet_id", w.id}, {"operation", operations[state.range(0)]}};
  for (auto _ : state) benchmark::DoNotOptimize(execute_tool("analyze_data", args, w.context));
  state.SetLabel(operations[state.range(0)]);
}
BENCHMARK(BM_AnalyzeData100kCells)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Reading the 100k-cell workbook whole, which the tool avoids by reading
// only the first sheet's cells from the stored text.
void BM_SpreadsheetGet100kCells(benchmark::State& state) {
  auto& w = workbook();
  for (auto _ : state) benchmark::DoNotOptimize(store::spreadsheet_get(*w.context.store->store, w.id));
}
BENCHMARK(BM_SpreadsheetGet100kCells)->Unit(benchmark::kMillisecond);

// The tool's own part: the column numbers and the lines, on parsed cells.
void BM_AnalysisOf100kParsedCells(benchmark::State& state) {
  auto& w = workbook();
  const auto sheet = store::spreadsheet_get(*w.context.store->store, w.id).value();
  const nlohmann::json& cells = sheet.data["sheets"][0]["cells"];
  for (auto _ : state) benchmark::DoNotOptimize(analysis_lines(number_columns(cells), "outliers", {}));
}
BENCHMARK(BM_AnalysisOf100kParsedCells)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumra::tools

BENCHMARK_MAIN();
