// Store benchmark on a generated library of 10k documents (about 5.6 KB
// each, with their chunks), 2k notes and 100k reward and tool-audit rows.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "library_fixture.h"
#include "store/sqlite.h"
#include "store/store.h"

namespace lumra::store::bench {
namespace {

LocalStore open_library() {
  auto s = open_at(library());
  if (!s) throw std::runtime_error(s.error());
  return *s;
}

LocalStore& shared() {
  static LocalStore s = open_library();
  return s;
}

void BM_OpenAndMigrate(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  library();
  for (auto _ : state) {
    auto s = open_library();
    auto m = migrate(s);
    if (!m) state.SkipWithError(m.error().c_str());
  }
}
BENCHMARK(BM_OpenAndMigrate)->Unit(benchmark::kMillisecond);

// The cost of a start that finds a full-text table out of step.
void BM_MigrateWithFullTextRebuild(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  auto s = open_library();
  for (auto _ : state) {
    state.PauseTiming();
    with_lock(s, [](sqlite3* db) { return exec(db, "DROP TRIGGER notes_au; DROP TRIGGER documents_au"); });
    state.ResumeTiming();
    auto m = migrate(s);
    if (!m) state.SkipWithError(m.error().c_str());
  }
}
BENCHMARK(BM_MigrateWithFullTextRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NoteCreate(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  std::string body = body_text(1, 1500);
  for (auto _ : state) {
    auto n = note_create(shared(), "Bench note", body, std::nullopt);
    if (!n) state.SkipWithError(n.error().c_str());
  }
}
BENCHMARK(BM_NoteCreate)->Unit(benchmark::kMillisecond);

void BM_DocUpdateContent(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  auto list = doc_list(shared(), std::nullopt);
  std::string id = (*list)[list->size() / 2].id;
  unsigned seed = 0;
  for (auto _ : state) {
    auto d = doc_update(shared(), id, std::string("Edited"), body_text(++seed, 5600), std::string("draft"));
    if (!d) state.SkipWithError(d.error().c_str());
  }
}
BENCHMARK(BM_DocUpdateContent)->Unit(benchmark::kMillisecond);

const char* kQueries[] = {"kalo", "renmi", "sato vel", "dorqui", "anest"};

void BM_NoteSearch(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(note_search(shared(), kQueries[i++ % 5]));
}
BENCHMARK(BM_NoteSearch)->Unit(benchmark::kMillisecond);

void BM_ChunkSearch(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(chunk_search(shared(), kQueries[i++ % 5], 8));
}
BENCHMARK(BM_ChunkSearch)->Unit(benchmark::kMillisecond);

void BM_DocSearchRag(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(doc_search_rag(shared(), kQueries[i++ % 5]));
}
BENCHMARK(BM_DocSearchRag)->Unit(benchmark::kMillisecond);

void BM_DocList(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  for (auto _ : state) {
    auto l = doc_list(shared(), std::nullopt);
    if (!l || l->size() < 10000) state.SkipWithError("short list");
  }
}
BENCHMARK(BM_DocList)->Unit(benchmark::kMillisecond);

void BM_ConvSave1000Messages(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  auto c = conv_create(shared(), std::nullopt, "general", false, std::nullopt);
  std::vector<StoredMessage> messages(1000);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    messages[i].role = i % 2 ? "assistant" : "user";
    messages[i].content = body_text(static_cast<unsigned>(i), 400);
  }
  for (auto _ : state) {
    auto s = conv_save_messages(shared(), c->id, messages);
    if (!s) state.SkipWithError(s.error().c_str());
  }
}
BENCHMARK(BM_ConvSave1000Messages)->Unit(benchmark::kMillisecond);

void BM_RewardStats(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  for (auto _ : state) benchmark::DoNotOptimize(reward_stats(shared()));
}
BENCHMARK(BM_RewardStats)->Unit(benchmark::kMillisecond);

void BM_ToolAuditStats(benchmark::State& state) {
  shared();  // builds the library outside the timed loop
  for (auto _ : state) benchmark::DoNotOptimize(tool_audit::stats(shared().conn));
}
BENCHMARK(BM_ToolAuditStats)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumra::store::bench

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::warn);  // one "store opened" line per iteration would drown the table
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
