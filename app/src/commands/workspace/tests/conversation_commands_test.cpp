// Conversation and research history commands through the dispatcher on a
// temporary library seeded through the store.
#include "conversations/conversations.h"
#include "research/research.h"
#include "scopes/scopes.h"
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

// The three key lists are in byte order and are compared with the keys of the raw answer, so an
// answer with the right keys in another order fails.
const std::vector<std::string> kConversationKeys = {"context",  "created_at",    "deep_think", "flagged_for_training",
                                                    "id",       "metadata",      "quality_score", "scope_id",
                                                    "title",    "updated_at"};
// '_' sorts before 's', which puts tool_call_id ahead of tool_calls_json.
const std::vector<std::string> kMessageKeys = {"content",  "conversation_id", "created_at", "id",
                                               "image_url", "metadata",       "ordinal",    "role",
                                               "thinking", "tool_call_id",    "tool_calls_json"};
const std::vector<std::string> kResearchKeys = {"created_at", "id",      "kind", "query", "saved",
                                                "scope_id",   "snippet", "tags", "title", "url"};

// Fixture that seeds rows through the store functions and then overwrites their timestamps with
// SQL. The tests can then state an exact newest-first order that does not depend on the clock or
// on how fast the rows were created.
class Library : public Workspace {
 protected:
  // A failed create is recorded as a test failure and gives an empty id, so the test body carries
  // on.
  std::string project(const std::string& name) {
    auto p = store::scope_create(store(), name, "", "", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(p) << p.error();
    return p ? p->id : "";
  }
  std::string conversation(const std::optional<std::string>& title, const std::optional<std::string>& scope,
                           const std::string& updated_at) {
    auto c = store::conv_create(store(), title, "general", false, scope);
    EXPECT_TRUE(c) << c.error();
    // The create call takes no time, so the stamp is set afterwards. Callers pass texts of one
    // fixed width, which sort the same way as the moments they name.
    sql("UPDATE conversations SET updated_at = '" + updated_at + "' WHERE id = '" + c->id + "'");
    return c->id;
  }
  std::string research(const std::string& kind, const std::optional<std::string>& scope, const std::string& query,
                       const std::string& created_at) {
    auto e = store::research_add(store(), kind, scope, query, std::string("https://example.org/" + query),
                                 std::nullopt, std::nullopt);
    EXPECT_TRUE(e) << e.error();
    sql("UPDATE research_entries SET created_at = '" + created_at + "' WHERE id = '" + e->id + "'");
    return e->id;
  }
  // Keeps the order of the list, so comparing the result checks which rows came back and their
  // order in one step.
  static std::vector<std::string> ids(const json& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item["id"]);
    return out;
  }
};

// The stamps are 1, 3 and 2 seconds for a, b and c. The expected b, c, a therefore matches neither
// creation order nor its reverse, and only sorting by updated_at gives it.
TEST_F(Library, ConversationsComeWithSortedKeysNewestFirst) {
  const std::string p = project("Thesis");
  const std::string a = conversation(std::nullopt, std::nullopt, "2030-01-01T00:00:01+00:00");
  const std::string b = conversation(std::string("Planning"), p, "2030-01-01T00:00:03+00:00");
  const std::string c = conversation(std::string("Loose"), std::nullopt, "2030-01-01T00:00:02+00:00");
  // Both levels of this object are stored out of order, so the dump below shows that nested keys
  // are sorted too.
  sql("UPDATE conversations SET metadata = '{\"zeta\":1,\"alpha\":{\"y\":2,\"x\":1}}' WHERE id = '" + a + "'");

  const std::string text = ok("get_conversations");
  // ordered_json keeps the keys as they stand in the text. The plain json type sorts them while
  // parsing and would hide a wrong order.
  auto parsed = nlohmann::ordered_json::parse(text);
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(keys_in_order(parsed[0].dump()), kConversationKeys);
  EXPECT_EQ(ids(json::parse(text)), (std::vector<std::string>{b, c, a}));
  EXPECT_TRUE(parsed[2]["title"].is_null());
  EXPECT_TRUE(parsed[2]["quality_score"].is_null());
  EXPECT_EQ(parsed[2]["metadata"].dump(), R"({"alpha":{"x":1,"y":2},"zeta":1})");

  // A limit of 0 means no rows, not an unlimited list.
  EXPECT_EQ(ok("get_conversations", R"({"limit":0})"), "[]");
  EXPECT_EQ(ids(value("get_conversations", R"({"limit":2})")), (std::vector<std::string>{b, c}));
}

// The conversation in the other project has the newest stamp, so if it leaked into the unscoped
// answer it would show up there. An absent project selects the rows without one; it does not
// switch the filter off.
TEST_F(Library, ScopedListWithoutAProjectHoldsOnlyUnassignedConversations) {
  const std::string p = project("Thesis");
  const std::string other = project("Other");
  const std::string mine = conversation(std::string("in p"), p, "2030-01-01T00:00:03+00:00");
  conversation(std::string("in other"), other, "2030-01-01T00:00:04+00:00");
  const std::string loose = conversation(std::string("loose"), std::nullopt, "2030-01-01T00:00:02+00:00");
  // An absent scopeId, a null one and a null one beside a null limit must give the same list.
  for (const char* args : {"{}", R"({"scopeId":null})", R"({"scopeId":null,"limit":null})"})
    EXPECT_EQ(ids(value("get_scoped_conversations", args)), (std::vector<std::string>{loose})) << args;
  EXPECT_EQ(ids(value("get_scoped_conversations", R"({"scopeId":)" + q(p) + "}")), (std::vector<std::string>{mine}));
  // An unknown project is simply a filter that matches nothing, so the answer is an empty list and
  // not an error.
  EXPECT_EQ(ok("get_scoped_conversations", R"({"scopeId":"no-such-project"})"), "[]");
}

// Saves three messages with different fields filled in and reads them back, so that both the
// filled and the empty form of a field such as content are seen.
TEST_F(Library, MessagesInOrderWithToolCallsKeptAsText) {
  const std::string id = conversation(std::string("Chat"), std::nullopt, "2030-01-01T00:00:00+00:00");
  std::vector<store::StoredMessage> messages(3);
  messages[0].role = "user";
  messages[0].content = "look this up";
  messages[1].role = "assistant";
  // This message has tool calls but no content, which must come back as null and not as an empty
  // string.
  messages[1].tool_calls_json = R"([{"name":"web_search","arguments":{"query":"x"}}])";
  messages[1].metadata = json{{"b", 1}, {"a", 2}};
  messages[2].role = "tool";
  messages[2].tool_call_id = "call-1";
  messages[2].content = "result";
  ASSERT_TRUE(store::conv_save_messages(store(), id, messages));

  const std::string text = ok("get_conversation_messages", R"({"conversationId":)" + q(id) + "}");
  auto parsed = nlohmann::ordered_json::parse(text);
  ASSERT_EQ(parsed.size(), 3u);
  for (const auto& m : parsed) EXPECT_EQ(keys_in_order(m.dump()), kMessageKeys);
  // Ordinals start at 0 and follow the position in the saved vector, so the third message has
  // ordinal 2.
  EXPECT_EQ(parsed[0]["ordinal"], 0);
  EXPECT_EQ(parsed[2]["ordinal"], 2);
  EXPECT_EQ(parsed[1]["role"], "assistant");
  // The tool calls must arrive as a string holding JSON. A nested array would carry the same data
  // but break a reader that parses the text itself.
  ASSERT_TRUE(parsed[1]["tool_calls_json"].is_string());
  EXPECT_EQ(parsed[1]["tool_calls_json"], messages[1].tool_calls_json);
  EXPECT_EQ(parsed[1]["metadata"].dump(), R"({"a":2,"b":1})");
  EXPECT_TRUE(parsed[1]["content"].is_null());
  EXPECT_EQ(parsed[2]["tool_call_id"], "call-1");
  // The backslashes exist only when the value is sent as a string, so this search in the raw
  // answer confirms the escaping independently of the parser.
  EXPECT_NE(text.find(R"("tool_calls_json":"[{\"name\":\"web_search\")"), std::string::npos) << text;

  EXPECT_EQ(ok("get_conversation_messages", R"({"conversationId":"nobody"})"), "[]");
}

// Takes one conversation through its whole life. It starts with the older stamp, 2000 against
// 2001, so it can reach the front of the list only because the rename gives it a new updated_at.
TEST_F(Library, RenameMoveAndDelete) {
  const std::string p = project("Thesis");
  const std::string id = conversation(std::string("Old"), p, "2000-01-01T00:00:00+00:00");
  const std::string other = conversation(std::string("Other"), std::nullopt, "2001-01-01T00:00:00+00:00");

  // A title of blanks is accepted and stored as given, neither trimmed nor refused.
  EXPECT_EQ(ok("rename_conversation", R"({"conversationId":)" + q(id) + R"(,"title":"  "})"), "null");
  json first = value("get_conversations")[0];
  EXPECT_EQ(first["id"], id);  // a change moves it to the front
  EXPECT_EQ(first["title"], "  ");

  // A project that does not exist is refused and the old one kept.
  std::string refused = error("assign_conversation_to_scope", R"({"conversationId":)" + q(id) + R"(,"scopeId":"nope"})");
  // The text is SQLite's own message, passed on unchanged. The project is checked by the foreign
  // key at the moment of writing.
  EXPECT_EQ(refused, "FOREIGN KEY constraint failed");
  EXPECT_EQ(value("get_conversations")[0]["scope_id"], p);

  // Here null is a real value that takes the conversation out of its project. The next call puts
  // it back, so both directions are covered.
  EXPECT_EQ(ok("assign_conversation_to_scope", R"({"conversationId":)" + q(id) + R"(,"scopeId":null})"), "null");
  EXPECT_TRUE(value("get_conversations")[0]["scope_id"].is_null());
  EXPECT_EQ(ok("assign_conversation_to_scope", R"({"conversationId":)" + q(id) + R"(,"scopeId":)" + q(p) + "}"), "null");
  EXPECT_EQ(value("get_conversations")[0]["scope_id"], p);

  std::vector<store::StoredMessage> messages(1);
  messages[0].role = "user";
  messages[0].content = "hi";
  ASSERT_TRUE(store::conv_save_messages(store(), id, messages));
  EXPECT_EQ(ok("delete_conversation", R"({"conversationId":)" + q(id) + "}"), "null");
  EXPECT_EQ(ok("get_conversation_messages", R"({"conversationId":)" + q(id) + "}"), "[]");
  // Counts the rows in the table itself, because an empty answer alone would not prove that the
  // messages were deleted along with their conversation.
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0);
  EXPECT_EQ(ids(value("get_conversations")), (std::vector<std::string>{other}));

  // Unknown ids change nothing and answer null.
  for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
           {"rename_conversation", R"({"conversationId":"nope","title":"x"})"},
           {"assign_conversation_to_scope", R"({"conversationId":"nope","scopeId":null})"},
           {"delete_conversation", R"({"conversationId":"nope"})"}})
    EXPECT_EQ(ok(command, args), "null") << command;
  // The remaining conversation still has its title, so the calls with an unknown id did not fall
  // through to another row.
  EXPECT_EQ(value("get_conversations")[0]["title"], "Other");
}

// Checks the exact error texts for bad arguments and for a closed library, and which of the two is
// reported when both apply.
TEST_F(Library, ConversationCommandsNeedTheLibraryAndTheirArguments) {
  EXPECT_EQ(error("rename_conversation", R"({"conversationId":"c"})"),
            "invalid args `title` for command `rename_conversation`: command rename_conversation missing required key "
            "title");
  // A number is refused and not converted to text, even though the argument may be left out
  // altogether.
  EXPECT_EQ(error("get_scoped_conversations", R"({"scopeId":5})"),
            "invalid args `scopeId` for command `get_scoped_conversations`: invalid type: integer `5`, expected a "
            "string");
  // From here on the library is closed. A call with complete arguments reports the store, while
  // one without conversationId still reports the argument, so arguments are checked before the
  // store is looked up.
  close_store();
  for (const char* command : {"get_conversations", "get_scoped_conversations"})
    EXPECT_EQ(error(command), "Local store not initialized") << command;
  EXPECT_EQ(error("get_conversation_messages", R"({"conversationId":"c"})"), "Local store not initialized");
  EXPECT_EQ(error("get_conversation_messages"),
            "invalid args `conversationId` for command `get_conversation_messages`: command get_conversation_messages "
            "missing required key conversationId");
}

// The window answers the newest messages before an ordinal in stored
// order, each in the same form as a whole load, and says whether older
// ones remain; without a window asked for it answers the whole list.
TEST_F(Library, MessageWindowsPageBackInStoredOrder) {
  const std::string id = conversation(std::string("Chat"), std::nullopt, "2030-01-01T00:00:00+00:00");
  // Nine messages get the ordinals 0 to 8, enough for a window of four to have messages on both
  // sides.
  std::vector<store::StoredMessage> messages(9);
  for (size_t i = 0; i < messages.size(); ++i) {
    messages[i].role = i % 2 ? "assistant" : "user";
    messages[i].content = "m" + std::to_string(i);
  }
  // One message in the middle has no content and carries tool calls, so the comparison with the
  // whole load also covers those fields.
  messages[3].content.reset();
  messages[3].tool_calls_json = R"([{"name":"web_search"}])";
  ASSERT_TRUE(store::conv_save_messages(store(), id, messages));
  // The reference for the windows below. It can be indexed by ordinal because ordinals here equal
  // positions in the list.
  const json whole = value("get_conversation_messages", R"({"conversationId":)" + q(id) + "}");
  // The extra text is placed just before the closing brace, so a non-empty one must start with its
  // own comma.
  const auto window = [&](const std::string& extra) {
    return value("get_conversation_window", R"({"conversationId":)" + q(id) + extra + "}");
  };
  const auto ordinals = [](const json& w) {
    std::vector<int> out;
    for (const auto& m : w["messages"]) out.push_back(m["ordinal"]);
    return out;
  };
  struct Case {
    const char* extra;
    std::vector<int> ordinals;
    bool has_earlier;
  };
  // beforeOrdinal is exclusive and the limit counts back from it. With limit 4 before 5 the
  // candidates are 0 to 4, the newest four are 1 to 4, and has_earlier is true because 0 remains.
  // Before 1 only 0 is left, so the window is short and has_earlier is false. Limit 0 gives no
  // messages but still reports that older ones exist. The last case uses the largest u32 for both
  // values, which must not overflow.
  const Case cases[] = {
      {"", {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
      {R"(,"limit":null,"beforeOrdinal":null)", {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
      {R"(,"limit":4)", {5, 6, 7, 8}, true},
      {R"(,"limit":4,"beforeOrdinal":5)", {1, 2, 3, 4}, true},
      {R"(,"limit":4,"beforeOrdinal":1)", {0}, false},
      {R"(,"beforeOrdinal":3)", {0, 1, 2}, false},
      {R"(,"limit":0)", {}, true},
      {R"(,"limit":4294967295,"beforeOrdinal":4294967295)", {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
  };
  for (const Case& k : cases) {
    const json w = window(k.extra);
    EXPECT_EQ(ordinals(w), k.ordinals) << k.extra;
    EXPECT_EQ(w["has_earlier"], k.has_earlier) << k.extra;
    // Each message in a window must equal the one with the same ordinal in the whole load, field
    // by field.
    for (const auto& m : w["messages"]) EXPECT_EQ(m, whole[m["ordinal"].get<size_t>()]) << k.extra;
  }
  // One message is enough here, since this part looks only at the order of the keys.
  const std::string text = ok("get_conversation_window", R"({"conversationId":)" + q(id) + R"(,"limit":1})");
  EXPECT_EQ(keys_in_order(text), (std::vector<std::string>{"has_earlier", "messages"}));
  EXPECT_EQ(keys_in_order(nlohmann::ordered_json::parse(text)["messages"][0].dump()), kMessageKeys);
  // An unknown conversation answers an empty window with nothing earlier, not an error.
  EXPECT_EQ(ok("get_conversation_window", R"({"conversationId":"nobody","limit":5})"),
            R"({"has_earlier":false,"messages":[]})");
}

// The cases separate a missing key from a null one, and a value of the wrong type from an integer
// outside the u32 range; the wording differs in each.
TEST_F(Library, MessageWindowArgumentsAreChecked) {
  const std::string command = "get_conversation_window";
  // Builds the part of the message that the cases share, so each line below states only the key
  // and the detail.
  const auto bad = [&](const std::string& key, const std::string& detail) {
    return "invalid args `" + key + "` for command `" + command + "`: " + detail;
  };
  EXPECT_EQ(error(command, R"({"limit":5})"),
            bad("conversationId", "command get_conversation_window missing required key conversationId"));
  EXPECT_EQ(error(command, R"({"conversationId":null})"),
            bad("conversationId", "invalid type: null, expected a string"));
  EXPECT_EQ(error(command, R"({"conversationId":"c","beforeOrdinal":-1})"),
            bad("beforeOrdinal", "invalid value: integer `-1`, expected u32"));
  // A fraction counts as a wrong type, while -1 above and 4294967296 below are integers and so are
  // reported as wrong values.
  EXPECT_EQ(error(command, R"({"conversationId":"c","limit":2.5})"),
            bad("limit", "invalid type: floating point `2.5`, expected u32"));
  // 4294967296 is 2^32, one more than the largest u32. The largest value itself is accepted in the
  // window test above.
  EXPECT_EQ(error(command, R"({"conversationId":"c","limit":4294967296})"),
            bad("limit", "invalid value: integer `4294967296`, expected u32"));
  EXPECT_EQ(error(command, R"({"conversationId":"c","beforeOrdinal":"10"})"),
            bad("beforeOrdinal", "invalid type: string \"10\", expected u32"));
  close_store();
  EXPECT_EQ(error(command, R"({"conversationId":"c"})"), "Local store not initialized");
}

TEST_F(Library, ResearchHistoryFilters) {
  const std::string p = project("Thesis");
  const std::string s1 = research("search", std::nullopt, "first", "2030-01-01 00:00:01");
  const std::string r1 = research("reading", p, "second", "2030-01-01 00:00:02");
  const std::string s2 = research("search", p, "third", "2030-01-01 00:00:03");
  // Marks only s1 as saved and passes neither tags nor a project, so s1 is the single row that
  // onlySaved can return.
  ASSERT_TRUE(store::research_save(store(), s1, std::nullopt, std::nullopt));

  const std::string text = ok("get_research_history");
  auto parsed = nlohmann::ordered_json::parse(text);
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(keys_in_order(parsed[0].dump()), kResearchKeys);
  // The rows were created oldest first, so the expected list is the reverse of the creation order.
  EXPECT_EQ(ids(json::parse(text)), (std::vector<std::string>{s2, r1, s1}));
  EXPECT_EQ(parsed[2]["tags"].dump(), "[]");
  EXPECT_EQ(parsed[2]["saved"], true);
  EXPECT_TRUE(parsed[2]["title"].is_null());

  struct Case {
    std::string args;
    std::vector<std::string> expected;
  };
  // Filters combine: kind search together with the project leaves s2, because s1 has no project
  // and r1 is a reading. Null and false behave like an absent filter, and unlike in
  // get_scoped_conversations, a null project lists entries from every project.
  const std::vector<Case> cases = {
      {R"({"kind":"search"})", {s2, s1}},
      {R"({"kind":"reading"})", {r1}},
      // Only the two exact kinds filter.
      {R"({"kind":"Search"})", {s2, r1, s1}},
      {R"({"kind":"all"})", {s2, r1, s1}},
      {R"({"kind":" search"})", {s2, r1, s1}},
      {R"({"kind":null,"scopeId":null,"onlySaved":false,"limit":50})", {s2, r1, s1}},
      {R"({"scopeId":)" + q(p) + "}", {s2, r1}},
      {R"({"kind":"search","scopeId":)" + q(p) + "}", {s2}},
      {R"({"onlySaved":true})", {s1}},
      {R"({"onlySaved":null})", {s2, r1, s1}},
      {R"({"limit":0})", {}},
      {R"({"limit":2})", {s2, r1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(value("get_research_history", c.args)), c.expected) << c.args;

  EXPECT_EQ(error("get_research_history", R"({"onlySaved":"yes"})"),
            "invalid args `onlySaved` for command `get_research_history`: invalid type: string \"yes\", expected a "
            "boolean");
}

TEST_F(Library, ResearchHistoryDefaultsToFifty) {
  // Inserts 60 rows in one statement, ten more than the default limit, and leaves the columns not
  // named here to the table's defaults.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
      "INSERT INTO research_entries (id, kind, query) SELECT 'e' || i, 'search', 'q' || i FROM n");
  EXPECT_EQ(value("get_research_history").size(), 50u);
  // An explicit limit may exceed the default, so 50 is not an upper bound.
  EXPECT_EQ(value("get_research_history", R"({"limit":60})").size(), 60u);
}

TEST_F(Library, SavingResearchReplacesOnlyWhatIsGiven) {
  const std::string p = project("Thesis");
  const std::string id = research("reading", p, "paper", "2030-01-01 00:00:01");
  // Reads the entry again through the command on each use, so the checks see what is stored. Index
  // 0 is enough because this test creates a single entry.
  auto entry = [&] { return value("get_research_history")[0]; };

  EXPECT_EQ(ok("save_research_entry", R"({"entryId":)" + q(id) + R"(,"tags":["a","b"]})"), "null");
  EXPECT_EQ(entry()["saved"], true);
  EXPECT_EQ(entry()["tags"], json::parse(R"(["a","b"])"));
  EXPECT_EQ(entry()["scope_id"], p);  // absent keeps the project

  EXPECT_EQ(ok("save_research_entry", R"({"entryId":)" + q(id) + R"(,"scopeId":null})"), "null");
  EXPECT_EQ(entry()["tags"], json::parse(R"(["a","b"])"));  // absent keeps the tags
  // An empty list counts as given and clears the tags, whereas leaving the key out keeps them.
  EXPECT_EQ(ok("save_research_entry", R"({"entryId":)" + q(id) + R"(,"tags":[]})"), "null");
  EXPECT_EQ(entry()["tags"], json::array());

  // One element of the wrong type refuses the whole list.
  EXPECT_EQ(error("save_research_entry", R"({"entryId":)" + q(id) + R"(,"tags":["a",1]})"),
            "invalid args `tags` for command `save_research_entry`: invalid type: integer `1`, expected a string");

  // Tags stored as anything but a list of texts read as none.
  for (const char* stored : {"not json", "{\"a\":1}", "[1,2]", "\"a\""}) {
    // There is no WHERE clause because the library holds just this one entry. The stored forms are
    // broken JSON, an object, a list of numbers and a bare string.
    sql(std::string("UPDATE research_entries SET tags = '") + stored + "'");
    EXPECT_EQ(entry()["tags"], json::array()) << stored;
  }
}

TEST_F(Library, ResearchRefusesAnUnknownProjectAndIgnoresUnknownIds) {
  const std::string p = project("Thesis");
  const std::string id = research("search", p, "paper", "2030-01-01 00:00:01");
  // The tags are valid and only the project is unknown. The checks that follow show that the save
  // is all or nothing: neither the tags nor the saved flag was kept.
  EXPECT_EQ(error("save_research_entry", R"({"entryId":)" + q(id) + R"(,"scopeId":"nope","tags":["x"]})"),
            "FOREIGN KEY constraint failed");
  json kept = value("get_research_history")[0];
  EXPECT_EQ(kept["saved"], false);
  EXPECT_EQ(kept["scope_id"], p);
  EXPECT_EQ(kept["tags"], json::array());

  // Saving or deleting an unknown id answers null, and the count afterwards shows that the
  // existing entry was left alone.
  EXPECT_EQ(ok("save_research_entry", R"({"entryId":"nope"})"), "null");
  EXPECT_EQ(ok("delete_research_entry", R"({"entryId":"nope"})"), "null");
  EXPECT_EQ(value("get_research_history").size(), 1u);
  EXPECT_EQ(ok("delete_research_entry", R"({"entryId":)" + q(id) + "}"), "null");
  EXPECT_EQ(ok("get_research_history"), "[]");

  // Deleting a project leaves its entries without one.
  const std::string other = research("search", p, "again", "2030-01-01 00:00:02");
  // Deletes the project through the store directly. The entry must survive with a null scope_id.
  ASSERT_TRUE(store::scope_delete(store(), p));
  EXPECT_TRUE(value("get_research_history")[0]["scope_id"].is_null());
  (void)other;
}

}  // namespace
}  // namespace lumra::workspace::testing
