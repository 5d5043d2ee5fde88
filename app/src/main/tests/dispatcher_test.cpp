/*
 * Checks the path of a command call: the name is looked up in a command table, the payload is
 * checked against the arguments declared for it, and the body runs on the caller's thread or on a
 * worker, depending on its mode. Some tests use the application's full table, while others take
 * its catalogue of names and attach small bodies of their own to watch one rule at a time. A table
 * is filled first and then moved into the dispatcher, so bodies have to be set before that. An
 * unknown name is refused through the return value of `invoke`; later failures arrive as error
 * answers through the reply.
 */
#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "main/command_families.h"

namespace lumra::dispatch {
namespace {

using main::command_catalog;
using main::find_command_info;
using nlohmann::json;

// Every command of the application with its mode: 23 now, 73 task.
const std::pair<const char*, Mode> kAllCommands[] = {
    {"diag_log", Mode::Now}, {"diag_read", Mode::Now}, {"diag_clear", Mode::Now}, {"cancel_chat", Mode::Now},
    {"restart_app", Mode::Now}, {"get_app_info", Mode::Now}, {"get_current_version", Mode::Now},
    {"save_user_data", Mode::Now}, {"get_user_data", Mode::Now}, {"get_library_items", Mode::Now},
    {"save_library_items", Mode::Now}, {"save_image", Mode::Now}, {"read_image", Mode::Now},
    {"open_webview_url", Mode::Now}, {"check_for_updates", Mode::Task}, {"dismiss_update", Mode::Task},
    {"get_pending_update", Mode::Now}, {"install_update", Mode::Task},
    {"model_startup_status", Mode::Now}, {"is_model_ready", Mode::Now}, {"start_model_download", Mode::Task},
    {"get_download_progress", Mode::Now}, {"cancel_model_download", Mode::Now}, {"check_model_exists", Mode::Now},
    {"delete_model_file", Mode::Now}, {"get_model_info", Mode::Now}, {"voice_transcribe", Mode::Task},
    {"voice_get_modes", Mode::Now}, {"voice_save_note", Mode::Task},
    {"chat_send", Mode::Task}, {"chat_send_image", Mode::Task},
    {"web_search", Mode::Task}, {"find_files", Mode::Task}, {"list_directory", Mode::Task},
    {"read_file", Mode::Task}, {"extract_file_text", Mode::Task}, {"generate_image", Mode::Task}, {"generate_chart_config", Mode::Task},
    {"generate_diagram_code", Mode::Task}, {"apply_image_edits", Mode::Task},
    {"create_document", Mode::Task}, {"update_document", Mode::Task}, {"get_documents", Mode::Task},
    {"get_document", Mode::Task}, {"delete_document", Mode::Task}, {"extract_document", Mode::Task},
    {"create_note", Mode::Task}, {"update_note", Mode::Task}, {"get_notes", Mode::Task}, {"get_note", Mode::Task},
    {"delete_note", Mode::Task}, {"search_notes", Mode::Task}, {"toggle_note_pin", Mode::Task},
    {"assign_note", Mode::Task}, {"create_presentation", Mode::Task}, {"update_presentation", Mode::Task},
    {"get_presentations", Mode::Task}, {"get_presentation", Mode::Task}, {"delete_presentation", Mode::Task},
    {"create_spreadsheet_cmd", Mode::Task}, {"update_spreadsheet_cmd", Mode::Task},
    {"get_spreadsheets", Mode::Task}, {"delete_spreadsheet_cmd", Mode::Task},
    {"create_project", Mode::Task}, {"update_project", Mode::Task}, {"get_projects", Mode::Task},
    {"delete_project", Mode::Task}, {"save_project_tasks", Mode::Task}, {"get_project_tasks", Mode::Task},
    {"get_conversations", Mode::Task}, {"get_scoped_conversations", Mode::Task},
    {"get_conversation_messages", Mode::Task}, {"get_conversation_window", Mode::Task},
    {"rename_conversation", Mode::Task},
    {"delete_conversation", Mode::Task}, {"assign_conversation_to_scope", Mode::Task},
    {"save_research_entry", Mode::Task}, {"delete_research_entry", Mode::Task},
    {"get_research_history", Mode::Task}, {"submit_feedback", Mode::Task}, {"get_feedback_stats", Mode::Task},
    {"tag_conversation", Mode::Task}, {"get_reward_stats", Mode::Task}, {"get_reward_last", Mode::Task},
    {"reward_export_unsynced", Mode::Task}, {"get_tool_audit_blocked", Mode::Task},
    {"get_tool_audit_recent", Mode::Task}, {"get_tool_audit_stats", Mode::Task}, {"kv_get", Mode::Task},
    {"kv_set", Mode::Task}, {"get_auto_update", Mode::Task}, {"set_auto_update", Mode::Task},
    {"model_notes_get", Mode::Task}, {"model_notes_set", Mode::Task}, {"get_storage_info", Mode::Task},
    {"get_system_health", Mode::Task},
};

// Compares list and catalogue in both directions. The loop finds each listed name with its mode,
// the size of the set shows that no name is listed twice, and the last line finds a catalogue
// entry that the list lacks. A new command therefore needs a row in the list and new totals here;
// 23 of mode now out of 96 leaves 73 tasks.
TEST(CommandCatalog, HoldsExactlyTheNinetySixCommandsWithTheirModes) {
  std::set<std::string_view> expected;
  int now = 0;
  for (const auto& [name, mode] : kAllCommands) {
    expected.insert(name);
    const CommandInfo* info = find_command_info(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->mode, mode) << name;
    if (mode == Mode::Now) ++now;
  }
  EXPECT_EQ(expected.size(), 96u);
  EXPECT_EQ(now, 23);
  EXPECT_EQ(command_catalog().size(), 96u);
  for (const auto& info : command_catalog()) EXPECT_TRUE(expected.contains(info.name)) << info.name;
}

// Runs the dispatcher with a table and collects answers.
class Dispatch : public ::testing::Test {
 protected:
  // Belongs to the fixture, so it outlives the dispatchers, which are locals of the test bodies
  // and are built on it.
  state::Runtime runtime;

  // Keeps two kinds of failure apart: `accepted` is false, with no answer, for a name the
  // dispatcher does not know, while a known command that fails is accepted and holds an error in
  // `answer`. Hence the double test in the callers, where `*out.answer` asks whether the command
  // succeeded.
  struct Outcome {
    bool accepted;
    std::optional<Answer> answer;
  };

  // Calls and waits, whatever the mode. The reply owns a share of the promise, since a worker may
  // still be inside `set_value` when `get` has already returned here.
  Outcome call(Dispatcher& d, const std::string& name, Payload payload) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    bool accepted = d.invoke(name, std::move(payload), [promise](Answer a) { promise->set_value(std::move(a)); });
    // Must come before the wait: a refused call gets no reply, so `get` would block forever.
    if (!accepted) return {false, std::nullopt};
    return {true, future.get()};
  }
  Outcome call(Dispatcher& d, const std::string& name, const char* payload_json) {
    return call(d, name, Payload::json(json::parse(payload_json)));
  }
};

// Each name is a near miss of a real one or of another kind: other case, a trailing space, a
// missing prefix, empty, a plugin call, and a longer name with the same beginning. Trimming, case
// folding or prefix matching in the lookup would let one of them through.
TEST_F(Dispatch, NamesMatchByteForByte) {
  Dispatcher d(main::build_command_table(), runtime);
  for (const char* name : {"get_Notes", "get_notes ", "notes", "", "plugin:event|listen", "get_notebook"}) {
    EXPECT_FALSE(call(d, name, "{}").accepted) << name;
  }
  // `invoke` only says no, so the text for the caller is made separately by this function.
  EXPECT_EQ(command_not_found("get_Notes"), "Command get_Notes not found");
}

// Answered, so a transport waiting for the command's answer is released,
// with the text of a name that is no command.
TEST_F(Dispatch, ACommandWithoutABodyIsAnsweredAsNotFound) {
  // Built from the catalogue alone, the table knows names, modes and arguments but has no bodies.
  // The two names cover both modes, a task and a now command, and the payload satisfies the
  // `message` that `chat_send` requires, so the missing body is what gets reported.
  Dispatcher d(CommandTable(command_catalog()), runtime);
  for (const char* name : {"chat_send", "get_app_info"}) {
    auto out = call(d, name, R"({"message":"hi"})");
    ASSERT_TRUE(out.accepted) << name;
    ASSERT_FALSE(*out.answer) << name;
    EXPECT_EQ(out.answer->error(), "Command " + std::string(name) + " not found");
  }
}

// Walks the application's catalogue and not the table's own, so a name that the table never
// declared counts as missing too.
std::vector<std::string_view> names_without_a_body(const CommandTable& table) {
  std::vector<std::string_view> missing;
  for (const auto& info : command_catalog())
    if (!table.find(info.name)) missing.push_back(info.name);
  return missing;
}

TEST(CommandTableTest, TheApplicationsTableHasABodyForEveryName) {
  EXPECT_EQ(names_without_a_body(main::build_command_table()), std::vector<std::string_view>{});
  // Tests the helper itself: an empty table must yield all 96 names, so the empty list expected
  // above cannot come from a search that finds nothing.
  EXPECT_EQ(names_without_a_body(CommandTable{}).size(), 96u);
}

TEST_F(Dispatch, FirstBadArgumentIsTheAnswerAndNoBodyRuns) {
  CommandTable table(command_catalog());
  // Atomic because the bodies that count here belong to commands of both modes, so the increments
  // can happen on worker threads as well as on this one.
  std::atomic<int> ran{0};
  for (const char* name : {"chat_send", "get_notes", "save_library_items", "kv_set"})
    ASSERT_TRUE(table.set(name, [&](CommandContext&) -> Answer {
      ran++;
      return nullptr;
    }));
  Dispatcher d(std::move(table), runtime);
  struct Case {
    const char* name;
    const char* payload;
    const char* error;
  };
  // The texts separate a wrong type from a value out of range: -1 is an integer but does not fit
  // u32, so it is an invalid value, while 2.5 is an invalid type. In the second case `maxTokens`
  // is negative as well, yet the answer names `deepThink` alone.
  const Case cases[] = {
      {"chat_send", R"({"tabId":"t"})",
       "invalid args `message` for command `chat_send`: command chat_send missing required key message"},
      {"chat_send", R"({"message":"x","maxTokens":-5,"deepThink":"yes"})",
       R"(invalid args `deepThink` for command `chat_send`: invalid type: string "yes", expected a boolean)"},
      {"get_notes", R"({"limit":-1})", "invalid args `limit` for command `get_notes`: invalid value: integer `-1`, expected u32"},
      {"get_notes", R"({"limit":2.5})",
       "invalid args `limit` for command `get_notes`: invalid type: floating point `2.5`, expected u32"},
      {"save_library_items", R"({"items":{}})",
       "invalid args `items` for command `save_library_items`: invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto out = call(d, c.name, c.payload);
    ASSERT_TRUE(out.accepted);
    ASSERT_FALSE(*out.answer) << c.name;
    EXPECT_EQ(out.answer->error(), c.error);
  }
  // Read before the valid calls below, which raise the count to 2.
  EXPECT_EQ(ran.load(), 0);

  // Valid calls reach the body; null limit is as if absent; extra keys change nothing.
  EXPECT_TRUE(*call(d, "get_notes", R"({"limit":null,"whatever":[1,2]})").answer);
  // Here null is a value to be stored and not an absent key, so the required argument counts as
  // given.
  EXPECT_TRUE(*call(d, "kv_set", R"({"namespace":"n","key":"k","value":null})").answer);
  EXPECT_EQ(ran.load(), 2);
}

TEST_F(Dispatch, BodiesReadTheirArguments) {
  CommandTable table(command_catalog());
  ASSERT_TRUE(table.set("kv_set", [](CommandContext& ctx) -> Answer {
    auto value = ctx.args.json("value");
    // The ordered type keeps keys as inserted, and the comparison of dumped text relies on it.
    // Plain `json` sorts its keys and would put `key` before `value_is_null`.
    nlohmann::ordered_json out;
    out["value_is_null"] = value.is_null();
    out["key"] = ctx.args.text("key");
    return out;
  }));
  Dispatcher d(std::move(table), runtime);
  auto out = call(d, "kv_set", R"({"namespace":"n","key":"k","value":null})");
  EXPECT_EQ(out.answer->value().dump(), R"({"value_is_null":true,"key":"k"})");
}

TEST_F(Dispatch, CommandsWithoutArgumentsIgnoreABytesPayload) {
  CommandTable table(command_catalog());
  ASSERT_TRUE(table.set("diag_clear", [](CommandContext&) -> Answer { return nullptr; }));
  Dispatcher d(std::move(table), runtime);
  EXPECT_TRUE(*call(d, "diag_clear", Payload::bytes("raw")).answer);
  // `cancel_chat` has no body in this table, yet the answer is about the payload and not "not
  // found". Arguments are thus checked before the body is looked for, which is also why the test
  // needs no body here.
  auto with_args = call(d, "cancel_chat", Payload::bytes("raw"));
  ASSERT_FALSE(*with_args.answer);
  EXPECT_NE(with_args.answer->error().find("but the IPC call used a bytes payload"), std::string::npos);
}

TEST_F(Dispatch, NowRunsOnTheCallerAndTaskOnAWorker) {
  CommandTable table(command_catalog());
  std::thread::id now_thread, task_thread;
  ASSERT_TRUE(table.set("get_app_info", [&](CommandContext&) -> Answer {
    now_thread = std::this_thread::get_id();
    return nullptr;
  }));
  ASSERT_TRUE(table.set("get_projects", [&](CommandContext&) -> Answer {
    task_thread = std::this_thread::get_id();
    return nullptr;
  }));
  Dispatcher d(std::move(table), runtime);
  bool answered_inline = false;
  // Uses `invoke` directly, because `call` waits for the answer and would hide whether it came
  // before the return.
  d.invoke("get_app_info", Payload{}, [&](Answer) { answered_inline = true; });
  EXPECT_TRUE(answered_inline);  // before invoke returned
  EXPECT_EQ(now_thread, std::this_thread::get_id());
  // Waiting for the answer also orders the threads: the worker writes `task_thread` before it
  // replies, so the read below sees the finished value.
  call(d, "get_projects", "{}");
  EXPECT_NE(task_thread, std::this_thread::get_id());
}

// The first call is held in its body until the second has been answered. That works only if two
// tasks can run at once: with a single worker, or with tasks run in turn, the first would wait for
// a call that never starts and the test would hang.
TEST_F(Dispatch, TasksOverlapAndMayFinishOutOfOrder) {
  // What the replies touch is shared with them: a worker may still be
  // leaving a reply after the test has seen both answers.
  struct Seen {
    // Set by the reply to the second call and awaited by the body of the first.
    std::promise<void> second_done;
    std::mutex m;
    std::vector<std::string> order;
    std::promise<void> both;
  };
  auto seen = std::make_shared<Seen>();
  CommandTable table(command_catalog());
  // Shared, so the body can keep its own copy of the future and wait on it from a worker.
  auto second_future = seen->second_done.get_future().share();
  ASSERT_TRUE(table.set("get_documents", [second_future](CommandContext& ctx) -> Answer {
    auto scope = ctx.args.opt_text("scopeId");
    if (scope.value_or("") == "first") second_future.wait();  // finishes only after the second
    return scope.value_or("");
  }));
  Dispatcher d(std::move(table), runtime);
  auto both = seen->both.get_future();
  // Runs on worker threads, so the list is guarded. The size reaches 2 exactly once, which matters
  // because setting a promise twice throws.
  auto record = [seen](Answer a) {
    std::lock_guard g(seen->m);
    seen->order.push_back(a->get<std::string>());
    if (seen->order.size() == 2) seen->both.set_value();
  };
  d.invoke("get_documents", Payload::json({{"scopeId", "first"}}), record);
  d.invoke("get_documents", Payload::json({{"scopeId", "second"}}), [seen, record](Answer a) {
    // Recording has to come before the release. The other way round, the first call could wake and
    // record itself ahead of the second, and the expected order would fail now and then.
    record(std::move(a));
    seen->second_done.set_value();
  });
  both.wait();
  std::lock_guard g(seen->m);
  EXPECT_EQ(seen->order, (std::vector<std::string>{"second", "first"}));
}

TEST_F(Dispatch, StateIsReachedOnlyAfterItIsManaged) {
  CommandTable table(command_catalog());
  // The body passes the error of `ctx.state()` on as its answer, so the text checked below is the
  // one the context produces when no state has been handed over.
  ASSERT_TRUE(table.set("is_model_ready", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return (*state)->server_ready.load(std::memory_order_acquire);
  }));
  Dispatcher d(std::move(table), runtime);
  auto before = call(d, "is_model_ready", "{}");
  ASSERT_FALSE(*before.answer);
  EXPECT_EQ(before.answer->error(),
            "state not managed for field `state` on command `is_model_ready`. You must call `.manage()` before "
            "using this command");
  state::AppStateOptions options;
  options.data_dir = std::filesystem::temp_directory_path() / "lumra-dispatch-test";
  // The store refuses to open, and the state is created all the same. The test needs only the
  // readiness flag, so it can do without a database.
  options.open_store = [] { return Result<store::LocalStore>(fail("none")); };
  // The state is handed to a dispatcher that has already answered a call. The same command then
  // succeeds, so bodies look the state up on each call and do not keep what they found at
  // construction. The value is false because nothing has marked the server as ready.
  d.manage(*state::create_app_state(options));
  EXPECT_EQ(call(d, "is_model_ready", "{}").answer->value(), false);
  std::filesystem::remove_all(options.data_dir);
}

// The body throws while running as a task. If the exception were not turned into an answer, `call`
// would never get its reply; instead the exception's own text becomes the error.
TEST_F(Dispatch, ABodyThatThrowsStillAnswers) {
  CommandTable table(command_catalog());
  ASSERT_TRUE(table.set("get_projects", [](CommandContext&) -> Answer { throw std::runtime_error("boom"); }));
  Dispatcher d(std::move(table), runtime);
  auto out = call(d, "get_projects", "{}");
  ASSERT_FALSE(*out.answer);
  EXPECT_EQ(out.answer->error(), "boom");
}

// `set` only attaches a body to a name that is already declared, and its result tells whether it
// did. Callers have to check it, or a misspelt name would leave the intended command without a
// body.
TEST(CommandTableTest, OnlyKnownNamesCanBeRegistered) {
  CommandTable table(command_catalog());
  EXPECT_FALSE(table.set("get_notebook", [](CommandContext&) -> Answer { return nullptr; }));
  EXPECT_TRUE(table.set("get_notes", [](CommandContext&) -> Answer { return nullptr; }));
}

// Two families declaring one name would leave one body unreachable: the
// second declaration is refused and the first keeps its place and body.
TEST(CommandTableTest, ANameIsDeclaredOnceAndTheCatalogueKeepsTheOrderOfDeclaring) {
  CommandTable table;
  ASSERT_TRUE(table.add({"get_notes", Mode::Task, {{"limit", ArgKind::OptU32}}},
                        [](CommandContext&) -> Answer { return "first"; }));
  ASSERT_TRUE(table.add({"diag_clear", Mode::Now, {}}, nullptr));
  // The second declaration differs in mode, arguments and body, so any part of it that leaked into
  // the first would show: the mode below must still be `Task`, and the answer at the end must
  // still be "first".
  auto again = table.add({"get_notes", Mode::Now, {}}, [](CommandContext&) -> Answer { return "second"; });
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "command get_notes is declared twice");

  ASSERT_EQ(table.catalog().size(), 2u);
  EXPECT_EQ(table.catalog()[0].name, "get_notes");
  EXPECT_EQ(table.catalog()[1].name, "diag_clear");
  EXPECT_EQ(table.info("get_notes")->mode, Mode::Task);
  EXPECT_EQ(table.find("diag_clear"), nullptr);  // declared without a body
  state::Runtime runtime;
  Dispatcher d(std::move(table), runtime);
  std::promise<Answer> answered;
  // An empty object is enough, since `limit` was declared optional.
  ASSERT_TRUE(
      d.invoke("get_notes", Payload::json(json::object()), [&](Answer a) { answered.set_value(std::move(a)); }));
  EXPECT_EQ(answered.get_future().get()->get<std::string>(), "first");
}

}  // namespace
}  // namespace lumra::dispatch
