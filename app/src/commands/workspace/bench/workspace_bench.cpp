// What the library commands cost end to end through the dispatcher:
// argument reading, the store slot, the store call and the JSON answer.
// Run by hand: workspace_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "commands/workspace/register.h"
#include "conversations/conversations.h"
#include "dispatch/dispatcher.h"
#include "state/app_handle.h"
#include "state/app_state.h"
#include "store/local_store.h"

namespace lumra::workspace::bench {
namespace {

using nlohmann::json;

// One library per process, filled on first use.
struct Library {
  std::filesystem::path dir;
  // Declared before the dispatcher that is built on it, so it is destroyed after it.
  state::Runtime runtime;
  std::shared_ptr<state::AppState> app;
  std::unique_ptr<dispatch::Dispatcher> dispatcher;

  // Opens a fresh database in a new temporary directory and fills it through the real commands.
  // The dispatcher must exist and manage the app before fill() runs, because fill() calls
  // commands.
  Library() {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char templ[] = "/tmp/lumra-ws-bench-XXXXXX";
    if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp");
    dir = templ;
    state::AppStateOptions options;
    options.data_dir = dir / "lumra-ai";
    auto db = dir / "lumra.db";
    // The path is captured by value, so the opener does not depend on this constructor's local.
    options.open_store = [db] { return store::open_at(db); };
    app = *state::create_app_state(options);
    dispatch::CommandTable table;
    register_workspace_commands(table);
    dispatcher = std::make_unique<dispatch::Dispatcher>(std::move(table), runtime);
    dispatcher->manage(app);
    fill();
  }
  // Lets go of the dispatcher and the app before deleting the directory that holds their database.
  ~Library() {
    dispatcher.reset();
    app.reset();
    std::filesystem::remove_all(dir);
  }

  // Turns the dispatcher's callback into a blocking call. The callback refers to the promise on
  // this stack frame, which get() keeps in place until the answer has been set.
  dispatch::Answer call(const std::string& name, const json& args) {
    std::promise<dispatch::Answer> answered;
    dispatcher->invoke(name, dispatch::Payload::json(args), [&](dispatch::Answer a) { answered.set_value(std::move(a)); });
    return answered.get_future().get();
  }

  // Loads the data that the benchmarks' names promise. Documents come before fill_chunks, which
  // counts the chunks already there and adds only the rest.
  void fill() {
    std::string body(20 * 1024, 'x');
    // A blank at every seventh byte breaks the 20 KB into words of six letters, so the text is not
    // one huge word.
    for (size_t i = 0; i < body.size(); i += 7) body[i] = ' ';
    for (int i = 0; i < 1000; ++i)
      call("create_document", {{"title", "doc " + std::to_string(i)}, {"docType", "report"}, {"content", body}});
    // Ten thousand notes straight into the table (their chunks do not matter here).
    store::with_lock(*app->store->store, [](sqlite3* db) {
      // The topic number runs from 0 to 96, and every note holds the word "topic", which
      // BM_SearchNotes10k looks for.
      sqlite3_exec(db,
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                   "INSERT INTO notes (id, title, content, tags, pinned, created_at, updated_at) "
                   "SELECT 'n' || i, 'note ' || i, 'searchable words about topic ' || (i % 97), '[]', 0, "
                   "'2030-01-01', '2030-01-01' FROM n",
                   nullptr, nullptr, nullptr);
    });
    // 50 workbooks of about 1 MB each.
    json rows = json::array();
    // 2,000 rows of 20 columns give 40,000 text cells, from "cell 0:0" to "cell 1999:19".
    for (int r = 0; r < 2000; ++r) {
      json row = json::array();
      for (int c = 0; c < 20; ++c) row.push_back("cell " + std::to_string(r) + ":" + std::to_string(c));
      rows.push_back(row);
    }
    json workbook = {{"sheets", {{{"name", "Sheet1"}, {"rows", rows}}}}};
    for (int i = 0; i < 50; ++i) call("create_spreadsheet_cmd", {{"title", "wb " + std::to_string(i)}, {"data", workbook}});
    // The small value that BM_KvGetFrame reads back; its namespace and key must match the ones
    // used there.
    call("kv_set", {{"namespace", "ui"}, {"key", "layout"}, {"value", {{"b", 1}, {"a", 2}}}});
    fill_conversation();
    fill_chunks(100000);
    // Demands the exact count, so a chunk insert that failed or fell short stops the run here
    // instead of giving figures for a smaller library.
    auto info = call("get_storage_info", json::object());
    if (!info || (*info)["chunks"] != 100000) throw std::runtime_error("the library lacks its 100,000 chunks");
  }

  // One long chat: 2,000 messages of about 2 KB.
  void fill_conversation() {
    // Calls the store directly; only the reading of this chat is measured, not its creation.
    auto conv = store::conv_create(*app->store->store, std::string("long chat"), "general", false, std::nullopt);
    if (!conv) throw std::runtime_error(conv.error());
    long_conversation = conv->id;
    std::vector<store::StoredMessage> messages(2000);
    for (size_t i = 0; i < messages.size(); ++i) {
      // Even positions are the user's, so the chat opens with a user message and the roles
      // alternate.
      messages[i].role = i % 2 ? "assistant" : "user";
      std::string text;
      while (text.size() < 2048) text += "message " + std::to_string(i) + " with some ordinary words in it. ";
      // Whole sentences overshoot and are cut to exactly 2,048 bytes: message 0 has a 42-byte
      // sentence, so 49 copies make 2,058 bytes and the last 10 go.
      messages[i].content = text.substr(0, 2048);
      messages[i].metadata = {{"turn", i}, {"model", "local"}};
    }
    if (auto saved = store::conv_save_messages(*app->store->store, long_conversation, messages); !saved)
      throw std::runtime_error(saved.error());
  }

  // Tops the retrieval chunks the documents made up to `total`.
  void fill_chunks(int total) {
    store::with_lock(*app->store->store, [&](sqlite3* db) {
      // Numbering starts one past the present count: with 3,000 chunks there, i runs from 3001 to
      // `total`. The count must be below `total`, since the first row is made without a test.
      // Integer division puts 20 chunks under one source, so i = 40 to 59 share src2 with indexes
      // 0 to 19. The printf repeats "w" 800 times. The joined string lives until sqlite3_exec
      // returns, which keeps c_str() valid.
      sqlite3_exec(db,
                   ("BEGIN; WITH RECURSIVE n(i) AS (SELECT (SELECT COUNT(*) FROM content_chunks) + 1 UNION ALL "
                    "SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(total) +
                    ") INSERT INTO content_chunks (id, source_id, source_type, chunk_index, title, content) "
                    "SELECT 'c' || i, 'src' || (i / 20), 'note', i % 20, 'title', "
                    "printf('%.800c', 'w') FROM n; COMMIT;")
                       .c_str(),
                   nullptr, nullptr, nullptr);
    });
  }

  // Set by fill_conversation and read by both benchmarks that load the long chat.
  std::string long_conversation;
};

// The first caller pays for building and filling the library; later callers share it, and it is
// destroyed at process exit.
Library& library() {
  static Library lib;
  return lib;
}

// Fetches the library before the loop, because timing starts with the loop and the filling must
// stay out of it.
void run(benchmark::State& s, const char* command, const json& args) {
  Library& lib = library();
  for (auto _ : s) {
    auto a = lib.call(command, args);
    if (!a) s.SkipWithError(a.error().c_str());
    // Writing the answer out as text is part of the measured time; DoNotOptimize keeps the
    // compiler from dropping the unused string.
    benchmark::DoNotOptimize(a->dump());
  }
}

void BM_KvGetFrame(benchmark::State& s) { run(s, "kv_get", {{"namespace", "ui"}, {"key", "layout"}}); }
void BM_GetDocuments1000x20KB(benchmark::State& s) { run(s, "get_documents", json::object()); }
void BM_GetNotesDefaultLimit(benchmark::State& s) { run(s, "get_notes", json::object()); }
void BM_SearchNotes10k(benchmark::State& s) { run(s, "search_notes", {{"query", "topic"}}); }
void BM_GetSpreadsheets50x1MB(benchmark::State& s) { run(s, "get_spreadsheets", json::object()); }
void BM_GetConversationMessages2000x2KB(benchmark::State& s) {
  // library() is called while the arguments are built, so the conversation's id is already set.
  run(s, "get_conversation_messages", {{"conversationId", library().long_conversation}});
}
void BM_GetStorageInfo100kChunks(benchmark::State& s) { run(s, "get_storage_info", json::object()); }
// The store's part alone, to tell it from the answer's JSON.
void BM_LoadMessages2000x2KBStoreOnly(benchmark::State& s) {
  Library& lib = library();
  // Calls the store on the benchmark's own thread, with no dispatcher and no JSON in between.
  for (auto _ : s) benchmark::DoNotOptimize(store::conv_load_messages(*lib.app->store->store, lib.long_conversation));
}
void BM_GetSystemHealth(benchmark::State& s) { run(s, "get_system_health", json::object()); }

// get_notes while another caller keeps reading every workbook: the cost
// of waiting for the shared store slot.
void BM_GetNotesBesideSpreadsheetReads(benchmark::State& s) {
  // The library must be filled before the reader thread starts, or the filling would compete with
  // it.
  Library& lib = library();
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) lib.call("get_spreadsheets", json::object());
  });
  // Unlike run(), this does not write the answer out as text, so its time is not directly
  // comparable with BM_GetNotesDefaultLimit.
  for (auto _ : s) benchmark::DoNotOptimize(lib.call("get_notes", json::object()));
  // The reader ends after its current call. It must be joined before this function returns, since
  // it uses `stop` by reference and destroying a running std::thread ends the program.
  stop = true;
  reader.join();
}

BENCHMARK(BM_KvGetFrame);
BENCHMARK(BM_GetDocuments1000x20KB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetNotesDefaultLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNotes10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSpreadsheets50x1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMessages2000x2KBStoreOnly)->Unit(benchmark::kMillisecond);
// The command runs on a worker thread: CPU is counted over the whole process.
BENCHMARK(BM_GetConversationMessages2000x2KB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GetStorageInfo100kChunks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GetSystemHealth)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
// Wall time is what shows the waiting; CPU time counted over the process would include the
// reader's own work.
BENCHMARK(BM_GetNotesBesideSpreadsheetReads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumra::workspace::bench

BENCHMARK_MAIN();
