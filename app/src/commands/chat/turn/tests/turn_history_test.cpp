// A tab's history across turns: seeding from the stored conversation,
// compaction of older history, and one-shot calls that stay out of it.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "commands/chat/session_state.h"
#include "commands/chat/turn/history.h"
#include "commands/chat/turn/turn_texts.h"
#include "conversations/conversations.h"
#include "tests/turn_fixture.h"

namespace lumra::chat::turn::testing {
namespace {

// Creates a conversation with these role and content pairs, in order, and returns its id. It needs
// the state that start() builds. The checks are EXPECT and not ASSERT because an ASSERT can only
// be used in a function that returns void.
std::string stored_conversation(state::AppState& s, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::lock_guard guard(s.store->mutex);
  auto& db = *s.store->store;
  auto conv = store::conv_create(db, std::nullopt, "general", false, std::nullopt);
  EXPECT_TRUE(conv);
  std::vector<store::StoredMessage> messages;
  for (const auto& [role, content] : rows) {
    store::StoredMessage m;
    m.role = role;
    m.content = content;
    messages.push_back(m);
  }
  EXPECT_TRUE(store::conv_save_messages(db, conv->id, messages));
  return conv->id;
}

// Puts entries straight into a tab's history, without a turn or the store. Roles alternate from
// "user" and each entry repeats its own letter: sizes {600, 600} give h0 from the user with 600
// times "a" and h1 from the assistant with 600 times "b". The letters let a test tell which
// entries were compacted.
void fill_history(state::AppState& s, const std::string& tab, const std::vector<size_t>& sizes) {
  for (size_t i = 0; i < sizes.size(); ++i)
    s.chat_sessions.append(tab, {"h" + std::to_string(i), i % 2 ? "assistant" : "user",
                                 std::string(sizes[i], static_cast<char>('a' + i % 26)), "2024-01-01T00:00:00+00:00"});
}

TEST_F(TurnTest, ANewTabIsSeededWithTheStoredDialogueOnly) {
  start({round_text("Noted."), round_text("Still noted.")});
  const std::string id =
      stored_conversation(*state, {{"system", "You are terse."}, {"user", "Plan the trip to Lyon"}, {"assistant", "  "}});
  TurnRequest r = request("Add a museum day");
  r.tab_id = "fresh";
  r.conversation_id = id;
  ASSERT_TRUE(send(r));
  auto messages = streamed_requests().at(0)["messages"];
  // The system prompt, the one seeded row and the new message. Of the three stored rows, the
  // system one and the blank assistant one are left out.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], (Json{{"content", "Plan the trip to Lyon"}, {"role", "user"}}));
  EXPECT_EQ(messages[2]["content"], "Add a museum day");
  ASSERT_EQ(history("fresh").size(), 3u);
  // Index 1 in the store, since row 0 is the system row that was skipped. The seeded entry keeps
  // the id of its stored row.
  EXPECT_EQ(history("fresh")[0].id, stored(id)[1].id);
  // The turn is appended after the rows that were there.
  auto rows = stored(id);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3].content, "Add a museum day");
  EXPECT_EQ(rows[4].content, "Noted.");

  // A tab with history is not seeded again, even from another conversation.
  const std::string other = stored_conversation(*state, {{"user", "Something else entirely"}});
  r.conversation_id = other;
  r.message = "And a food tour";
  ASSERT_TRUE(send(r));
  auto second = streamed_requests().at(1)["messages"];
  for (const Json& m : second) EXPECT_NE(m["content"], "Something else entirely");
  // The three entries from before plus this question and its answer; a second seeding would have
  // added a sixth.
  EXPECT_EQ(history("fresh").size(), 5u);
}

// A later turn adds its rows: the earlier ones keep their ids and times,
// and the user's row has the time the message came, not the answer's.
TEST_F(TurnTest, EachTurnAddsItsRowsAndEveryRowKeepsItsTime) {
  start({round_text("Noted."), round_text("Still noted.")});
  auto first = send("Plan the trip to Lyon");
  ASSERT_TRUE(first) << first.error();
  const std::string id = (*first)["conversation_id"];
  const auto before = stored(id);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_LT(before[0].created_at, before[1].created_at);
  // The timestamp returned to the caller is the one stored with the answer's row.
  EXPECT_EQ(before[1].created_at, (*first)["timestamp"].get<std::string>());
  TurnRequest r = request("Add a museum day");
  r.conversation_id = id;
  ASSERT_TRUE(send(r));
  const auto after = stored(id);
  ASSERT_EQ(after.size(), 4u);
  // Saving the second turn by writing the whole conversation anew could give the old rows other
  // ids or times, which this loop would catch.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after[i].id, before[i].id);
    EXPECT_EQ(after[i].created_at, before[i].created_at);
  }
  EXPECT_GT(after[2].created_at, before[1].created_at);
  EXPECT_LT(after[2].created_at, after[3].created_at);
}

// Seeding reads the newest messages only, as many as a prompt can use.
TEST_F(TurnTest, SeedingReadsOnlyTheNewestWindowOfALongConversation) {
  start({});
  std::vector<std::pair<std::string, std::string>> rows;
  // Each row starts with its number, so the seeded range can be read from the contents. Rows 10 to
  // 99 are 1001 characters long, just over the budget of 1000 used below.
  for (int i = 0; i < 100; ++i) rows.push_back({i % 2 ? "assistant" : "user", std::to_string(i) + std::string(999, 'x')});
  const std::string id = stored_conversation(*state, rows);
  seed_history(*state, "long", id, 1000);
  const auto seeded = history("long");
  // Together with the two checks below this fixes the window: rows 92 to 99 are eight rows, 8008
  // characters in all. If SEED_WINDOW_BUDGETS changes, the "92x" has to change with it.
  ASSERT_EQ(seeded.size(), SEED_WINDOW_BUDGETS);
  EXPECT_TRUE(seeded.front().content.starts_with("92x"));
  EXPECT_TRUE(seeded.back().content.starts_with("99x"));
  EXPECT_EQ(seeded.back().id, stored(id).back().id);
  // A tab of its own, because one that already has history is not seeded again. All 100 rows come
  // to about 100,000 characters, far below this budget, so none is left out.
  seed_history(*state, "short", id, 1000000);
  EXPECT_EQ(history("short").size(), 100u);
}

// A busy store costs the turn its older dialogue but does not delay it: the request goes out
// without the stored rows.
TEST_F(TurnTest, SeedingDoesNotWaitForABusyStore) {
  start({round_text("Fine.")});
  const std::string id = stored_conversation(*state, {{"user", "Plan the trip to Lyon"}, {"assistant", "Sure."}});
  TurnRequest r = request("Add a museum day");
  r.conversation_id = id;
  state->store->mutex.lock();
  auto pending = std::async(std::launch::async, [&] { return send(r); });
  // The request has to arrive while this thread still holds the store's mutex; that is what shows
  // that seeding did not wait for it.
  const bool asked = server->wait_for("request", 1);
  // Released before the assertion, since a failed ASSERT would leave the store locked while the
  // future's destructor waits for the turn to end.
  state->store->mutex.unlock();
  ASSERT_TRUE(asked) << "the turn waited for the store";
  ASSERT_TRUE(pending.get());
  EXPECT_EQ(streamed_requests().at(0)["messages"].size(), 2u);  // system and the new message only
}

TEST_F(TurnTest, AOneShotCallReadsAndAddsNoTabHistory) {
  start({round_text("Lyon has two rivers."), round_text("Extracted table OSPREY-1."), round_text("Noon meeting."),
         round_text("Take the train.")});
  ASSERT_TRUE(send("Plan the trip to Lyon"));  // a turn of the tab "default"

  // The two one-shot calls carry a system prompt and a token limit of their own and name no other
  // tab. They sit between two ordinary turns, so a leak in either direction would show up in one
  // of the four requests.
  TurnRequest upload = request("Raw content from \"KESTREL-7.csv\": 30000 characters of rows");
  upload.system_prompt = "You extract tables.";
  upload.max_tokens = 1536;
  auto first = send(upload);
  ASSERT_TRUE(first) << first.error();
  TurnRequest action = request("Make this shorter: the meeting is at noon, in room four.");
  action.system_prompt = "You rewrite text.";
  action.max_tokens = 1536;
  auto second = send(action);
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(send("How do I get there?"));

  auto sent = streamed_requests();
  ASSERT_EQ(sent.size(), 4u);
  // Each one-shot prompt is its own system prompt and message, nothing else.
  EXPECT_EQ(sent[1]["messages"], (Json{{{"content", "You extract tables."}, {"role", "system"}},
                                      {{"content", upload.message}, {"role", "user"}}}));
  EXPECT_EQ(sent[2]["messages"], (Json{{{"content", "You rewrite text."}, {"role", "system"}},
                                      {{"content", action.message}, {"role", "user"}}}));
  const std::string body = sent[2].dump();
  // The words come from the first one-shot call, its reply and the tab's own dialogue, so both
  // sources are checked.
  for (const char* earlier : {"KESTREL-7", "OSPREY-1", "You extract tables.", "Lyon"})
    EXPECT_EQ(body.find(earlier), std::string::npos) << earlier;
  // The tab goes on with its own dialogue only.
  const std::string later = sent[3].dump();
  EXPECT_NE(later.find("Lyon has two rivers."), std::string::npos);
  for (const char* one_shot : {"KESTREL-7", "OSPREY-1", "Noon meeting."})
    EXPECT_EQ(later.find(one_shot), std::string::npos) << one_shot;
  auto tab = history();
  // Two ordinary turns with two entries each; had the one-shot calls been added, there would be
  // eight.
  ASSERT_EQ(tab.size(), 4u);
  EXPECT_EQ(tab[0].content, "Plan the trip to Lyon");
  EXPECT_EQ(tab[2].content, "How do I get there?");

  // Each one-shot call is still stored, as a conversation of its own.
  ASSERT_TRUE((*first)["conversation_id"].is_string());
  ASSERT_TRUE((*second)["conversation_id"].is_string());
  EXPECT_NE((*first)["conversation_id"], (*second)["conversation_id"]);
  auto rows = stored((*second)["conversation_id"].get<std::string>());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].content, action.message);
  EXPECT_EQ(rows[1].content, "Noon meeting.");
}

// Limits the reply to the compaction request: not streamed, and containing the compactor's
// wording. The streamed answer of the same turn is then served by the next reply in the list.
Json compaction_reply(Json fields) {
  fields["when"] = {{"stream", false}, {"contains", "context compressor"}};
  return fields;
}

TEST_F(TurnTest, HistoryOverBudgetIsCompactedByTheModelWithAFallback) {
  struct Case {
    const char* name;
    Json reply;  // to the compaction request; null: none expected
    std::string want_state;  // empty: the deterministic state
  };
  // In the first case the object is cut out of the prose and written again with sorted members, so
  // "open" before "done" in the reply becomes "done" before "open" in the state. The other two
  // fall back to the state computed without a model.
  const Case cases[] = {
      {"object inside prose", compaction_reply({{"text", "Here you go: {\"open\":[],\"done\":[\"x\"]} hope it helps"}}),
       R"({"done":["x"],"open":[]})"},
      {"no object in the answer", compaction_reply({{"text", "I cannot summarise that."}}), ""},
      {"failed request", compaction_reply({{"status", 500}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({c.reply, round_text("Done.")});
    // Seven entries here and the message sent below make eight, 4800 characters in all. The first
    // four are compacted and the last four stay as they are.
    fill_history(*state, "default", {600, 600, 600, 600, 600, 600, 600});
    // Copied before the turn, because compaction replaces the first four entries in the tab.
    const auto older = history();
    const std::vector<SessionMessage> first_half(older.begin(), older.begin() + 4);
    ASSERT_TRUE(send(std::string(600, 'q')));
    EXPECT_EQ(event_types().front(), "thinking");
    EXPECT_EQ(chat_events().front().payload["content"], COMPACTING_STATUS);
    auto all = requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["messages"][0]["content"], COMPACTOR_SYSTEM_PROMPT);
    EXPECT_EQ(all[0]["temperature"], static_cast<double>(0.3f));
    EXPECT_EQ(all[0]["max_tokens"], 1024);
    EXPECT_FALSE(all[0].contains("stream"));
    const std::string excerpt = all[0]["messages"][1]["content"];
    EXPECT_TRUE(excerpt.ends_with("Excerpt:\n[user]: " + older[0].content + "\n\n[assistant]: " + older[1].content +
                                  "\n\n[user]: " + older[2].content + "\n\n[assistant]: " + older[3].content));

    // Five entries: the state, the other four, then the turn's answer.
    auto after = history();
    ASSERT_EQ(after.size(), 6u);
    const std::string want = c.want_state.empty() ? compact_history_to_state(first_half) : c.want_state;
    EXPECT_EQ(after[0].content, "[SESSION STATE]\n" + want);
    EXPECT_EQ(after[0].role, "assistant");
    // The fifth old entry moves to index 1, right behind the state, and the new message ends up at
    // index 4.
    EXPECT_EQ(after[1].id, older[4].id);
    EXPECT_EQ(after[4].content, std::string(600, 'q'));
  }
}

TEST_F(TurnTest, CompactionWithoutAModelCallAndWhenItIsNotDue) {
  // A short excerpt (the older half is tiny) is compacted without asking
  // the model; compaction runs before the readiness check.
  start({});
  // With the question there are eight entries and more than 6000 characters, so compaction is due,
  // but the half to be compacted has just 40.
  fill_history(*state, "default", {10, 10, 10, 10, 2000, 2000, 2000});
  const auto older = history();
  state->server_ready.store(false);
  ASSERT_TRUE(send("Where were we?"));
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(event_types(), (std::vector<std::string>{"thinking", "delta", "done"}));
  EXPECT_EQ(history()[0].content,
            "[SESSION STATE]\n" + compact_history_to_state({older.begin(), older.begin() + 4}));

  // Seven long messages are never compacted: fewer than eight.
  TurnTest::start({});
  // 60,000 characters in six entries, seven with the question: size alone does not start
  // compaction.
  fill_history(*state, "t", {10000, 10000, 10000, 10000, 10000, 10000});
  state->server_ready.store(false);
  TurnRequest r = request("Where were we?");
  r.tab_id = "t";
  ASSERT_TRUE(send(r));
  // The six old entries and the question; the warming-up answer is not added.
  EXPECT_EQ(history("t").size(), 7u);
  EXPECT_EQ(event_types().back(), "done");
}

}  // namespace
}  // namespace lumra::chat::turn::testing
