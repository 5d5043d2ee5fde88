// Conversations, research history, feedback and reward, the tool audit,
// model notes and the storage and health figures as the interface reaches
// them: the real `lumra-ai --headless` over a library filled before it
// starts, each answer checked on the text the bridge sent.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "conversations/conversations.h"
#include "documents/documents.h"
#include "test_support/app_process.h"
#include "notes/notes.h"
#include "research/research.h"
#include "reward/reward.h"
#include "scopes/scopes.h"
#include "store/local_store.h"
#include "store/sqlite.h"
#include "tool_audit/tool_audit.h"

namespace lumra::workspace::testing {
namespace {

namespace fs = std::filesystem;
using lumra::testing::AppProcess;
using nlohmann::json;
using nlohmann::ordered_json;

// The ids that the store generates while seeding, kept so that the test can compare the answers
// with them.
struct Seeded {
  std::string project, in_project, loose, research_search, research_reading;
  std::vector<std::string> rewards;  // oldest first
};

// Unwraps a store result or throws with the name of the step, so a broken seed stops at its cause
// instead of showing up later as a wrong count.
template <class T>
T must(Result<T> r, const char* what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error());
  return std::move(*r);
}

void must(const Status& s, const char* what) {
  if (!s) throw std::runtime_error(std::string(what) + ": " + s.error());
}

// Plain SQL under the store's lock, used to set columns such as timestamps to known values.
void run_sql(const store::LocalStore& s, const std::string& text) {
  must(store::with_lock(s, [&](sqlite3* db) { return store::exec(db, text); }), "seed sql");
}

// The library a user would have after some weeks of work.
Seeded seed_library(const fs::path& home) {
  Seeded out;
  // The same path below the data home that the test later expects in db_path, so the program opens
  // this database instead of starting an empty one.
  auto s = must(store::open_at(home / "LUMRA" / "lumra.db"), "open");
  must(store::migrate(s), "migrate");
  out.project = must(store::scope_create(s, "Thesis", "", "legal", std::nullopt, std::nullopt, std::nullopt), "scope").id;
  out.in_project = must(store::conv_create(s, std::string("Sources"), "general", false, out.project), "conv").id;
  // No title and no project: this is the conversation that the query for a null scope must find.
  out.loose = must(store::conv_create(s, std::nullopt, "general", true, std::nullopt), "conv").id;
  std::vector<store::StoredMessage> messages(2);
  messages[0].role = "user";
  messages[0].content = "find the ruling";
  messages[1].role = "assistant";
  // The tool calls are stored as JSON text inside a string column; the test checks that they come
  // back as a string and not as nested JSON.
  messages[1].tool_calls_json = R"([{"name":"web_search","arguments":{"query":"ruling"}}])";
  must(store::conv_save_messages(s, out.in_project, messages), "messages");
  // One statement dates both conversations: the CASE supplies the last digit of the seconds, 2 for
  // the loose one and 1 for the other. Newest first then has one possible order. It runs after the
  // messages are saved, so the fixed times are the ones that stay.
  run_sql(s, "UPDATE conversations SET updated_at = '2030-01-01T00:00:0' || (CASE id WHEN '" + out.loose +
                 "' THEN 2 ELSE 1 END) || '+00:00'");

  out.research_search =
      must(store::research_add(s, "search", std::nullopt, "ruling", std::nullopt, std::nullopt, std::nullopt), "r").id;
  out.research_reading = must(store::research_add(s, "reading", out.project, "ruling",
                                                  std::string("https://example.org"), std::string("Ruling"),
                                                  std::string("The court held")),
                              "r")
                             .id;
  // The search entry gets second 1 and the reading entry second 2, so the history must list the
  // reading entry first.
  run_sql(s, "UPDATE research_entries SET created_at = '2030-01-01 00:00:0' || (CASE kind WHEN 'search' THEN 1 "
             "ELSE 2 END)");

  // One pass and six fails. The test submits one more fail before it asks for the figures, which
  // makes 1 of 8.
  run_sql(s, "INSERT INTO feedback (id, prompt, response, rating) VALUES ('f1','p','r','pass'), ('f2','p','r','fail'), "
             "('f3','p','r','fail'), ('f4','p','r','fail'), ('f5','p','r','fail'), ('f6','p','r','fail'), "
             "('f7','p','r','fail')");
  // Five rewards, dated from second 0 to second 4 in the order they are made, so the last id in
  // the list is the newest. The index is a single digit, which keeps the timestamps the same width
  // and their text order equal to their time order.
  for (int i = 0; i < 5; ++i) {
    store::RewardRecord r;
    r.intent_class = "tool";
    r.tool_name = "web_search";
    r.fired_tool = r.right_tool = true;
    r.reward = 0.5 + i;
    std::string id = must(store::reward_create(s, r), "reward");
    run_sql(s, "UPDATE reward_audit SET created_at = '2030-01-01 00:00:0" + std::to_string(i) + "' WHERE id = '" +
                   id + "'");
    out.rewards.push_back(id);
  }

  namespace audit = store::tool_audit;
  // Four audit rows: one executed, two hallucinated and one disabled. The blocked list and the
  // success rate of 1/4 in the test follow from this mix.
  must(audit::insert_entry(s.conn, "web_search", audit::ToolAuditStatus::Executed, std::nullopt), "audit");
  must(audit::insert_entry(s.conn, "ghost", audit::ToolAuditStatus::Hallucinated, std::string("no such tool")),
       "audit");
  // The second row under the same tool name brings its count to 2 in top_hallucinations; having no
  // reason does not keep it out.
  must(audit::insert_entry(s.conn, "ghost", audit::ToolAuditStatus::Hallucinated, std::nullopt), "audit");
  must(audit::insert_entry(s.conn, "write_file", audit::ToolAuditStatus::Disabled, std::string("Removed")), "audit");

  // Exactly one note and one document, which the storage figures must report.
  must(store::note_create(s, "Idea", "the court's reasoning", std::nullopt), "note");
  must(store::doc_create(s, "Draft", "essay", "a first draft of the argument", std::nullopt), "doc");

  // The program has not run yet, and an ofstream does not create folders, so the folder must be
  // made first.
  fs::create_directories(home / "lumra-ai");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program starts. Its keys are deliberately out of alphabetical order, while the answer is
  // expected to have them sorted.
  std::ofstream(home / "lumra-ai" / "model_notes.json", std::ios::binary)
      << R"({"tasks":[{"text":"Check citations","id":"t1","created_at":"2030-01-01","done":false}],"context":"Formal tone."})";
  return out;
}

// The value of a successful envelope, keeping the order it was sent in.
ordered_json ok_value(const std::string& body) {
  // Plain json keeps object keys sorted, which would make the checks on key order pass whatever
  // was sent.
  auto envelope = ordered_json::parse(body);
  if (envelope.at("ok") != true) throw std::runtime_error("failed: " + body);
  return envelope.at("value");
}

// The counterpart for calls that must fail: an unexpected success throws with the whole body. Key
// order does not matter here, so plain json is enough.
std::string error_text(const std::string& body) {
  auto envelope = json::parse(body);
  if (envelope.at("ok") != false) throw std::runtime_error("succeeded: " + body);
  return envelope.at("error");
}

std::vector<std::string> keys(const ordered_json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

// is_sorted alone accepts an empty list and equal neighbours. The emptiness test and the
// comparison with a set's size rule these out.
bool sorted_keys(const ordered_json& object) {
  auto k = keys(object);
  return !k.empty() && std::is_sorted(k.begin(), k.end()) && std::set<std::string>(k.begin(), k.end()).size() == k.size();
}

// Keeps the list's order, so comparing the result checks the sorting as well as the members. An
// item without a string id throws.
std::vector<std::string> ids(const ordered_json& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.at("id").get<std::string>());
  return out;
}

// The steps share one process and one database, so their order matters: the counts and lists are
// checked before the calls that rename, delete or add rows.
TEST(HeadlessLibrary, EveryCommandAnswersOverTheBridge) {
  // Declared before the application because the seed callback fills it through a reference while
  // the application is being set up.
  Seeded seeded;
  AppProcess app({.seed = [&](const fs::path& home) { seeded = seed_library(home); }});

  // Storage and health.
  ordered_json storage = ok_value(app.ipc_text("get_storage_info"));
  // Comparing the whole key list catches a missing key, an extra one and a changed order together.
  EXPECT_EQ(keys(storage), (std::vector<std::string>{"chunks", "conversations", "db_file_size", "db_path", "db_size",
                                                     "db_size_human", "documents", "notes", "shm_size",
                                                     "spreadsheets", "wal_size"}));
  const fs::path db = app.data_home() / "LUMRA" / "lumra.db";
  EXPECT_EQ(storage["db_path"], db.string());
  EXPECT_EQ(storage["db_file_size"], fs::file_size(db));
  EXPECT_EQ(storage["conversations"], 2);
  EXPECT_EQ(storage["documents"], 1);
  EXPECT_EQ(storage["notes"], 1);
  EXPECT_EQ(storage["spreadsheets"], 0);
  EXPECT_GT(storage["chunks"].get<int64_t>(), 0);
  // The total covers the main file together with SQLite's write-ahead log and shared-memory files.
  EXPECT_EQ(storage["db_size"].get<uint64_t>(), storage["db_file_size"].get<uint64_t>() +
                                                    storage["wal_size"].get<uint64_t>() +
                                                    storage["shm_size"].get<uint64_t>());

  const std::string health_text = app.ipc_text("get_system_health");
  ordered_json health = ok_value(health_text);
  EXPECT_TRUE(sorted_keys(health)) << health_text;
  EXPECT_EQ(health.size(), 10u);
  // The seeded audit rows do not count towards this figure; over them the rate would be 25, one of
  // four.
  EXPECT_EQ(health["tool_success_rate"], 100);  // no calls yet
  EXPECT_TRUE(health["inference_speed_tps"].is_null());
  EXPECT_GT(health["memory_total_bytes"].get<uint64_t>(), 0u);
  // Checked on the raw text: an unknown speed must be sent as an explicit null, not left out.
  EXPECT_NE(health_text.find(R"("inference_speed_tps":null,"memory_total_bytes":)"), std::string::npos);

  // Conversations.
  ordered_json conversations = ok_value(app.ipc_text("get_conversations"));
  ASSERT_EQ(conversations.size(), 2u);
  // The loose conversation carries the later timestamp, second 2 against second 1, so it comes
  // first.
  EXPECT_EQ(ids(conversations), (std::vector<std::string>{seeded.loose, seeded.in_project}));
  EXPECT_EQ(keys(conversations[0]).front(), "context");
  EXPECT_EQ(keys(conversations[0]).back(), "updated_at");
  EXPECT_TRUE(sorted_keys(conversations[0]));
  // A null scope means conversations outside a project, not all conversations: one of the two
  // comes back.
  EXPECT_EQ(ids(ok_value(app.ipc_text("get_scoped_conversations", R"({"scopeId":null})"))),
            (std::vector<std::string>{seeded.loose}));
  ordered_json messages =
      ok_value(app.ipc_text("get_conversation_messages", R"({"conversationId":)" + json(seeded.in_project).dump() + "}"));
  // ASSERT rather than EXPECT, because the lines below index the second message.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(keys(messages[1]).front(), "content");
  EXPECT_EQ(keys(messages[1]).back(), "tool_calls_json");
  EXPECT_TRUE(sorted_keys(messages[1]));
  EXPECT_TRUE(messages[1]["tool_calls_json"].is_string());
  EXPECT_EQ(ok_value(app.ipc_text("rename_conversation",
                                  R"({"conversationId":)" + json(seeded.loose).dump() + R"(,"title":"Renamed"})")),
            nullptr);
  // No project has this id, so SQLite's foreign key check refuses the change and its message
  // reaches the caller unchanged.
  EXPECT_EQ(error_text(app.ipc_text("assign_conversation_to_scope",
                                    R"({"conversationId":)" + json(seeded.in_project).dump() + R"(,"scopeId":"nope"})")),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(ok_value(app.ipc_text("delete_conversation", R"({"conversationId":)" + json(seeded.loose).dump() + "}")),
            nullptr);

  // Research history.
  ordered_json history = ok_value(app.ipc_text("get_research_history", R"({"kind":"Search","scopeId":null})"));
  EXPECT_EQ(ids(history), (std::vector<std::string>{seeded.research_reading, seeded.research_search}));
  EXPECT_EQ(keys(history[0]), (std::vector<std::string>{"created_at", "id", "kind", "query", "saved", "scope_id",
                                                        "snippet", "tags", "title", "url"}));
  EXPECT_EQ(ok_value(app.ipc_text("save_research_entry", R"({"entryId":)" + json(seeded.research_search).dump() +
                                                             R"(,"tags":["law"]})")),
            nullptr);
  EXPECT_EQ(ok_value(app.ipc_text("delete_research_entry", R"({"entryId":)" + json(seeded.research_reading).dump() + "}")),
            nullptr);

  // Feedback and reward.
  ordered_json feedback =
      ok_value(app.ipc_text("submit_feedback", R"({"prompt":"p","response":"r","rating":"fail","docType":"memo"})"));
  // These keys are expected in this fixed, unsorted order, so sorted_keys would be the wrong check
  // here.
  EXPECT_EQ(keys(feedback), (std::vector<std::string>{"id", "prompt", "response", "rating", "scope_domain", "doc_type",
                                                      "synced", "created_at"}));
  // Seven fails are the six seeded ones and the one just submitted. 1 of 8 is 12.5 percent,
  // expected as 13.0: rounded to a whole number but still written as a floating-point value, which
  // the comparison of raw text makes visible.
  EXPECT_EQ(app.ipc_text("get_feedback_stats"),
            R"({"ok":true,"value":{"fail":7,"pass":1,"pass_rate":13.0,"total":8,"unsynced":8}})");
  // Tags are matched exactly, so the capital F is enough for a refusal.
  EXPECT_EQ(error_text(app.ipc_text("tag_conversation",
                                    R"({"conversationId":)" + json(seeded.in_project).dump() + R"(,"what":"Feedback"})")),
            "tag must be 'feature-request' or 'feedback'");
  ordered_json stats = ok_value(app.ipc_text("get_reward_stats"));
  EXPECT_TRUE(sorted_keys(stats));
  EXPECT_EQ(stats["total"], 5);
  EXPECT_TRUE(sorted_keys(stats["by_intent_class"][0]));
  ordered_json last = ok_value(app.ipc_text("get_reward_last"));
  EXPECT_TRUE(sorted_keys(last));
  EXPECT_EQ(last["id"], seeded.rewards.back());
  // This call marks its three rows as synced, so the same call again must return the two that are
  // left, although its limit is also three. Both calls go from oldest to newest.
  ordered_json first = ok_value(app.ipc_text("reward_export_unsynced", R"({"limit":3,"markSynced":true})"));
  ordered_json second = ok_value(app.ipc_text("reward_export_unsynced", R"({"limit":3,"markSynced":true})"));
  EXPECT_EQ(ids(first), std::vector<std::string>(seeded.rewards.begin(), seeded.rewards.begin() + 3));
  EXPECT_EQ(ids(second), std::vector<std::string>(seeded.rewards.begin() + 3, seeded.rewards.end()));
  // The exported rows show their state from before the marking.
  EXPECT_EQ(first[0]["synced"], false);
  EXPECT_TRUE(sorted_keys(first[0]));

  // Tool audit.
  ordered_json recent = ok_value(app.ipc_text("get_tool_audit_recent"));
  ASSERT_EQ(recent.size(), 4u);
  EXPECT_EQ(keys(recent[0]), (std::vector<std::string>{"block_reason", "created_at", "id", "status", "tool_name"}));
  // Blocked covers the two hallucinated calls and the disabled one, but not the executed one.
  EXPECT_EQ(ok_value(app.ipc_text("get_tool_audit_blocked", R"({"limit":10})")).size(), 3u);
  // The rate here is a fraction, 1/4 = 0.25, unlike the percentage in the feedback figures.
  EXPECT_EQ(app.ipc_text("get_tool_audit_stats"),
            R"({"ok":true,"value":{"disabled":1,"executed":1,"failed":0,"hallucinated":2,"success_rate":0.25,)"
            R"("top_hallucinations":[["ghost",2]],"total_calls":4}})");

  // Model notes: the file seeded before start, then a save.
  EXPECT_EQ(app.ipc_text("model_notes_get"),
            R"({"ok":true,"value":{"context":"Formal tone.","tasks":[{"created_at":"2030-01-01","done":false,)"
            R"("id":"t1","text":"Check citations"}]}})");
  // The task has an id and nothing else, so it is dropped without failing the save; the file below
  // shows an empty list.
  EXPECT_EQ(ok_value(app.ipc_text("model_notes_set", R"({"context":"Plain words.","tasks":[{"id":"a"}]})")), nullptr);
  std::ifstream in(app.data_home() / "lumra-ai" / "model_notes.json", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "{\n  \"context\": \"Plain words.\",\n  \"tasks\": []\n}");
}

}  // namespace
}  // namespace lumra::workspace::testing
