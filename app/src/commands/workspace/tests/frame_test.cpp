// What every library command shares: argument reading in declared order
// with the reader's texts, argument errors before the store, the empty
// store slot, one slot for all store work, compact JSON answers.
#include <atomic>
#include <chrono>
#include <thread>

#include "commands/workspace/frame.h"
#include "main/command_families.h"
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

// Builds the text for an absent required key. The command name appears twice in it, once in the
// outer frame and once in the reason.
std::string missing(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: command " + command +
         " missing required key " + key;
}
// Builds the text for a key that is present but has an unusable value. It shares the outer frame
// with missing(), and only the reason differs.
std::string bad(const std::string& command, const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// One row per argument kind and kind of value: the command, its argument
// object, and the error text, or empty for an accepted call.
struct ArgCase {
  const char* command;
  const char* args;
  std::string error;
};

TEST_F(Workspace, ArgumentKindsAcceptAndRefuseAsTheReaderSays) {
  // The number rows mark the edges of u32: 4294967295 is accepted and one more is an invalid
  // value. A floating-point number is an invalid type even when it is whole, so 5.0 is refused
  // where 5 would pass. Null stands for absence in optional arguments, is an error in required
  // text and booleans, and is an ordinary value for kv_set.
  const ArgCase cases[] = {
      // text
      {"create_note", R"({})", missing("create_note", "title")},
      {"create_note", R"({"title":null})", bad("create_note", "title", "invalid type: null, expected a string")},
      {"create_note", R"({"title":5})", bad("create_note", "title", "invalid type: integer `5`, expected a string")},
      {"create_note", R"({"title":true})",
       bad("create_note", "title", "invalid type: boolean `true`, expected a string")},
      {"create_note", R"({"title":["a"]})", bad("create_note", "title", "invalid type: sequence, expected a string")},
      {"create_note", R"({"title":"ok"})", ""},
      // optional text
      {"create_note", R"({"title":"t","content":null,"scopeId":null})", ""},
      {"create_note", R"({"title":"t","content":7})",
       bad("create_note", "content", "invalid type: integer `7`, expected a string")},
      {"get_documents", R"({"scopeId":{}})", bad("get_documents", "scopeId", "invalid type: map, expected a string")},
      // true/false
      {"set_auto_update", R"({})", missing("set_auto_update", "enabled")},
      {"set_auto_update", R"({"enabled":null})",
       bad("set_auto_update", "enabled", "invalid type: null, expected a boolean")},
      {"set_auto_update", R"({"enabled":"false"})",
       bad("set_auto_update", "enabled", R"(invalid type: string "false", expected a boolean)")},
      {"set_auto_update", R"({"enabled":1})",
       bad("set_auto_update", "enabled", "invalid type: integer `1`, expected a boolean")},
      {"set_auto_update", R"({"enabled":true})", ""},
      // optional whole number (u32)
      {"get_notes", R"({})", ""},
      {"get_notes", R"({"limit":null})", ""},
      {"get_notes", R"({"limit":0})", ""},
      {"get_notes", R"({"limit":4294967295})", ""},
      {"get_notes", R"({"limit":4294967296})",
       bad("get_notes", "limit", "invalid value: integer `4294967296`, expected u32")},
      {"get_notes", R"({"limit":-1})", bad("get_notes", "limit", "invalid value: integer `-1`, expected u32")},
      {"get_notes", R"({"limit":5.0})", bad("get_notes", "limit", "invalid type: floating point `5.0`, expected u32")},
      {"get_notes", R"({"limit":2.5})", bad("get_notes", "limit", "invalid type: floating point `2.5`, expected u32")},
      {"get_notes", R"({"limit":"5"})", bad("get_notes", "limit", R"(invalid type: string "5", expected u32)")},
      // JSON value: null is a value, only absence is refused
      {"kv_set", R"({"namespace":"n","key":"k"})", missing("kv_set", "value")},
      {"kv_set", R"({"namespace":"n","key":"k","value":null})", ""},
      {"kv_set", R"({"namespace":"n","key":"k","value":[1,{"a":2}]})", ""},
      {"create_presentation", R"({"title":"t"})", missing("create_presentation", "data")},
  };
  for (const auto& c : cases) {
    auto a = call(c.command, c.args);
    if (c.error.empty()) {
      EXPECT_TRUE(a) << c.command << " " << c.args << ": " << (a ? "" : a.error());
    } else {
      // Stopping here matters, because the error text may only be read from an answer that failed.
      ASSERT_FALSE(a) << c.command << " " << c.args;
      EXPECT_EQ(a.error(), c.error) << c.command << " " << c.args;
    }
  }
}

TEST_F(Workspace, TheFirstBadArgumentInDeclaredOrderIsTheOneReported) {
  // title comes before docType and content: only the first failure speaks.
  EXPECT_EQ(error("create_document", R"({"content":5,"title":null})"),
            bad("create_document", "title", "invalid type: null, expected a string"));
  // The content is of the wrong type, but docType is declared before it, so the absent key is
  // reported first.
  EXPECT_EQ(error("create_document", R"({"title":"t","content":5})"), missing("create_document", "docType"));
  // The payload names linkedDocTitle first, yet title is reported: the order comes from the
  // command's declaration and not from the caller's object.
  EXPECT_EQ(error("update_spreadsheet_cmd", R"({"id":"x","linkedDocTitle":1,"title":2})"),
            bad("update_spreadsheet_cmd", "title", "invalid type: integer `2`, expected a string"));
  // A refused call must not leave a half-made document behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
}

TEST_F(Workspace, KeysMatchExactlySoOtherSpellingsAreUnreadMembers) {
  EXPECT_EQ(error("create_document", R"({"title":"t","doc_type":"report","DocType":"x"})"),
            missing("create_document", "docType"));
  // A real project supplies the id, so the null scope below can only come from the unread key and
  // not from an id that does not exist.
  auto p = value("create_project", R"({"name":"P","description":"","domain":""})");
  // scope_id is not scopeId: the note is created without a project.
  auto note = value("create_note", R"({"title":"t","scope_id":)" + q(p["id"]) + "}");
  EXPECT_TRUE(note["scope_id"].is_null());
}

TEST_F(Workspace, APayloadThatIsNoObjectMissesEveryRequiredKey) {
  // An array, a string, a number and null are all treated like an object without members. No
  // separate error exists for the wrong payload shape.
  for (const char* payload : {"[]", "\"text\"", "3", "null"}) {
    EXPECT_EQ(error("get_document", payload), missing("get_document", "id")) << payload;
    // Commands whose arguments are all optional take their defaults.
    EXPECT_EQ(ok("get_documents", payload), "[]") << payload;
  }
  // Raw bytes are different from JSON that is no object: the key is not called missing, and the
  // reason names the bytes payload instead.
  auto bytes = call("get_document", dispatch::Payload::bytes("raw"));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(),
            "invalid args `id` for command `get_document`: command get_document expected a value for key id but the "
            "IPC call used a bytes payload");
  // A command without arguments does not look at the payload.
  EXPECT_TRUE(call("get_projects", dispatch::Payload::bytes("raw")));
}

TEST_F(Workspace, AnEmptyStoreSlotAnswersAfterTheArgumentsAreRead) {
  close_store();
  // These two calls have faulty arguments and a closed store at once, and the argument error is
  // the one that shows.
  EXPECT_EQ(error("create_document", R"({"title":"t"})"), missing("create_document", "docType"));
  EXPECT_EQ(error("get_notes", R"({"limit":-1})"), bad("get_notes", "limit", "invalid value: integer `-1`, expected u32"));
  // Each entry has just enough valid arguments to get past the reader, so the store error in the
  // loop can come only from the empty slot. A new store command belongs here with its smallest
  // valid payload.
  const std::pair<const char*, const char*> store_commands[] = {
      {"create_document", R"({"title":"t","docType":"d"})"},
      {"update_document", R"({"id":"x"})"},
      {"get_documents", "{}"},
      {"get_document", R"({"id":"x"})"},
      {"delete_document", R"({"id":"x"})"},
      {"create_note", R"({"title":"t"})"},
      {"update_note", R"({"id":"x"})"},
      {"get_notes", "{}"},
      {"get_note", R"({"id":"x"})"},
      {"delete_note", R"({"id":"x"})"},
      {"search_notes", R"({"query":"x"})"},
      {"toggle_note_pin", R"({"id":"x"})"},
      {"assign_note", R"({"id":"x"})"},
      {"kv_get", R"({"namespace":"n","key":"k"})"},
      {"kv_set", R"({"namespace":"n","key":"k","value":1})"},
      {"create_presentation", R"({"title":"t","data":{}})"},
      {"update_presentation", R"({"id":"x"})"},
      {"get_presentations", "{}"},
      {"get_presentation", R"({"id":"x"})"},
      {"delete_presentation", R"({"id":"x"})"},
      {"create_spreadsheet_cmd", R"({"title":"t","data":{}})"},
      {"update_spreadsheet_cmd", R"({"id":"x"})"},
      {"get_spreadsheets", "{}"},
      {"delete_spreadsheet_cmd", R"({"id":"x"})"},
      {"create_project", R"({"name":"n","description":"","domain":""})"},
      {"update_project", R"({"id":"x"})"},
      {"get_projects", "{}"},
      {"delete_project", R"({"id":"x"})"},
      {"save_project_tasks", R"({"scopeId":"x","tasks":[]})"},
      {"get_project_tasks", R"({"scopeId":"x"})"},
  };
  for (const auto& [command, args] : store_commands)
    EXPECT_EQ(error(command, args), "Local store not initialized") << command;
  // Neither the extraction nor the update switch needs a library.
  EXPECT_EQ(ok("extract_document", R"({"content":"x","ext":"TXT"})"), R"({"extension":"txt","length":1,"text":"x"})");
  EXPECT_EQ(ok("get_auto_update"), "true");
  EXPECT_EQ(ok("set_auto_update", R"({"enabled":false})"), "null");
  // Setting the switch to false answers null, but reading it afterwards still gives true.
  EXPECT_EQ(ok("get_auto_update"), "true");
}

TEST_F(Workspace, WithoutManagedStateAStoreCommandAnswersTheStateError) {
  // This dispatcher gets the same commands but no manage() call, so the lookup of the state fails
  // before there is a store slot to inspect. That error is distinct from the one for a managed but
  // empty slot.
  dispatch::CommandTable table;
  register_workspace_commands(table);
  dispatch::Dispatcher bare(std::move(table), runtime);
  std::promise<dispatch::Answer> answered;
  // The callback fills the promise and get() blocks until it has, which keeps the captured local
  // alive for as long as the callback needs it.
  bare.invoke("get_projects", dispatch::Payload::json(json::object()), [&](dispatch::Answer a) { answered.set_value(a); });
  auto a = answered.get_future().get();
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(),
            "state not managed for field `state` on command `get_projects`. You must call `.manage()` before using "
            "this command");
}

TEST_F(Workspace, StoreCommandsWaitForTheSlotAndOthersDoNot) {
  // The test holds the store's mutex itself, so a command that needs the store cannot finish until
  // the unlock below.
  app->store->mutex.lock();
  std::atomic<int> answered{0};
  std::promise<void> all;
  for (int i = 0; i < 3; ++i) {
    dispatcher->invoke("create_note", dispatch::Payload::json({{"title", "n" + std::to_string(i)}}), [&](dispatch::Answer a) {
      EXPECT_TRUE(a);
      // The atomic counter lets exactly one callback see the value 3. This matters because setting
      // a promise a second time throws.
      if (++answered == 3) all.set_value();
    });
  }
  // A command that does not use the store answers while the slot is held.
  EXPECT_TRUE(call("extract_document", R"({"content":"x","ext":"md"})"));
  EXPECT_EQ(answered.load(), 0);
  // The unlock must come before the wait: the three notes need the mutex, so waiting first would
  // never end.
  app->store->mutex.unlock();
  all.get_future().wait();
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 3);
}

// The application's own table carries these bodies, not the stubs.
TEST_F(Workspace, TheApplicationsCommandTableHoldsEveryLibraryCommand) {
  const char* names[] = {
      "create_document", "update_document", "get_documents", "get_document", "delete_document", "extract_document",
      "create_note", "update_note", "get_notes", "get_note", "delete_note", "search_notes", "toggle_note_pin", "assign_note",
      "kv_get", "kv_set", "get_auto_update", "set_auto_update", "create_presentation", "update_presentation",
      "get_presentations", "get_presentation", "delete_presentation", "create_spreadsheet_cmd",
      "update_spreadsheet_cmd", "get_spreadsheets", "delete_spreadsheet_cmd", "create_project", "update_project",
      "get_projects", "delete_project", "save_project_tasks", "get_project_tasks", "get_conversations",
      "get_scoped_conversations", "get_conversation_messages", "get_conversation_window", "rename_conversation",
      "delete_conversation", "assign_conversation_to_scope", "get_research_history", "save_research_entry",
      "delete_research_entry",
      "submit_feedback", "get_feedback_stats", "tag_conversation", "get_reward_stats", "get_reward_last",
      "reward_export_unsynced", "get_tool_audit_recent", "get_tool_audit_blocked", "get_tool_audit_stats",
      "model_notes_get", "model_notes_set", "get_storage_info", "get_system_health"};
  dispatch::Dispatcher application(main::build_command_table(), runtime);
  // The managed state lets store commands get past the state lookup and into their own bodies.
  application.manage(app);
  for (const char* name : names) {
    std::promise<dispatch::Answer> answered;
    // The payload is empty, so many commands answer with an argument error, and that is accepted.
    // Stopping when the invocation itself is refused keeps the get() below from waiting for an
    // answer that may not come.
    ASSERT_TRUE(application.invoke(name, dispatch::Payload::json(json::object()),
                                   [&](dispatch::Answer a) { answered.set_value(std::move(a)); }))
        << name;
    auto a = answered.get_future().get();
    // Success or any error other than "command not found" shows that the name is bound to
    // something that answers.
    EXPECT_TRUE(a || a.error() != dispatch::command_not_found(name)) << name;
  }
}

TEST_F(Workspace, AnswersAreCompactJson) {
  EXPECT_EQ(ok("get_projects"), "[]");
  // Deleting an id that does not exist is not an error and answers null.
  EXPECT_EQ(ok("delete_note", R"({"id":"none"})"), "null");
  // The value is stored with its keys out of order at two depths. The answer sorts them at both,
  // keeps the array's order, and keeps 1.0 as a floating-point number instead of shortening it to
  // 1.
  ok("kv_set", R"({"namespace":"n","key":"k","value":{"b":1,"a":{"d":[3,{"z":1,"y":2}],"c":1.0},"e":0.1}})");
  EXPECT_EQ(ok("kv_get", R"({"namespace":"n","key":"k"})"), R"({"a":{"c":1.0,"d":[3,{"y":2,"z":1}]},"b":1,"e":0.1})");
}

// Records sent with sorted keys are reordered at every depth without
// touching arrays' order or the values themselves.
TEST(SortedKeys, MatchesTheDynamicValueOrder) {
  // The first text pins byte order and not alphabetical order: "B" comes before "_", which comes
  // before "a", and the accented key comes last because its UTF-8 bytes are above ASCII. The
  // others cover objects inside nested arrays, a bare string and an empty object.
  const char* texts[] = {
      R"({"b":1,"a":{"d":[3,{"z":1,"y":[{"q":1,"p":2}]}],"c":"x"},"B":null,"_":true,"\u00e9":1,"e":2})",
      R"([{"b":1,"a":2},[{"d":1,"c":2}],"s",1.5])",
      R"("plain")",
      R"({})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // The ordered parser keeps the keys as written, while the plain one sorts them on its own.
    // Comparing the two dumps checks sorted_keys against the library's order without a handwritten
    // expectation.
    const auto declared = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(sorted_keys(declared).dump(), json::parse(text).dump());
  }
}

}  // namespace
}  // namespace lumra::workspace::testing
