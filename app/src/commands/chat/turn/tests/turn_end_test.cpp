// The end of a turn: the conversation, the stored messages, the reward
// record and the speed, and what happens when the store cannot take them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "conversations/conversations.h"
#include "reward/reward.h"
#include "tests/turn_fixture.h"

namespace lumra::chat::turn::testing {
namespace {

// Reads rows past the store's decoding, so that even content it cannot load can be compared before
// and after a turn. The type is included because text and a blob with the same bytes give the same
// hex.
std::vector<std::string> raw_rows(state::AppState& s, const std::string& conversation_id) {
  // The store's mutex is taken first and the connection's second, the same order as in the other
  // direct SQL helpers; the reverse order in one of them could deadlock.
  std::lock_guard slot(s.store->mutex);
  auto& conn = *s.store->store->conn;
  std::lock_guard guard(conn.mutex);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(conn.db, "SELECT id, typeof(content), hex(content) FROM messages WHERE conversation_id = ?1 ORDER BY ordinal",
                     -1, &st, nullptr);
  sqlite3_bind_text(st, 1, conversation_id.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> rows;
  while (sqlite3_step(st) == SQLITE_ROW)
    rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
                   reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + " " +
                   reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
  sqlite3_finalize(st);
  return rows;
}

// "role content" of the rows from ordinal `from` on, read without the store's decoding.
std::vector<std::string> stored_rows_from(state::AppState& s, const std::string& conversation_id, int from) {
  // Content is taken as a C string here and would end at a zero byte, so `from` should lie past
  // rows that hold binary data. raw_rows is the one to use for those.
  std::lock_guard slot(s.store->mutex);
  auto& conn = *s.store->store->conn;
  std::lock_guard guard(conn.mutex);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(conn.db, "SELECT role, content FROM messages WHERE conversation_id = ?1 AND ordinal >= ?2 ORDER BY ordinal",
                     -1, &st, nullptr);
  sqlite3_bind_text(st, 1, conversation_id.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, from);
  std::vector<std::string> rows;
  while (sqlite3_step(st) == SQLITE_ROW)
    rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
                   reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  return rows;
}

TEST_F(TurnTest, ANewConversationHoldsExactlyTheTurn) {
  start({round_fragments({"A clear ", "answer ", "in a few words."})});
  TurnRequest r = request("Summarise the plan");
  r.deep_think = true;
  // Set so that the test can show it does not leak into the stored user message.
  r.inline_context = "Document id: d-1\nTitle: Plan";
  auto answer = send(r);
  ASSERT_TRUE(answer) << answer.error();
  const std::string id = (*answer)["conversation_id"];
  {
    std::lock_guard guard(state->store->mutex);
    // The limit is well above the one conversation expected, so a second one made by mistake would
    // show up.
    auto all = store::conv_list(*state->store->store, 10);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ((*all)[0].id, id);
    EXPECT_EQ((*all)[0].context, "general");
    EXPECT_TRUE((*all)[0].deep_think);
  }
  auto rows = stored(id);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].role, "user");
  EXPECT_EQ(rows[0].content, "Summarise the plan");  // as typed, without the inline context
  EXPECT_EQ(rows[0].ordinal, 0);
  EXPECT_EQ(rows[1].role, "assistant");
  EXPECT_EQ(rows[1].content, "A clear answer in a few words.");
  // The answer, the stored row and the session history must agree on one id for the same message.
  EXPECT_EQ(rows[1].id, (*answer)["id"].get<std::string>());
  EXPECT_EQ(rows[1].ordinal, 1);
  EXPECT_EQ(history().back().id, (*answer)["id"].get<std::string>());
  EXPECT_EQ(history().size(), 2u);
}

TEST_F(TurnTest, TheRewardRecordMarksShortAnswers) {
  struct Case {
    std::string answer;
    bool short_answer;
  };
  // The border lies between 119 and 120 bytes: 119 is still short, 120 is not. The third case is a
  // short answer with white space around it.
  const Case cases[] = {{std::string(119, 'a'), true}, {std::string(120, 'a'), false}, {"  Fine.  ", true}};
  for (const Case& c : cases) {
    start({round_fragments({c.answer})});
    ASSERT_TRUE(send("Summarise the plan"));
    // Locked after the turn is over, and released at the end of each pass, before the next start()
    // replaces the state that owns the mutex.
    std::lock_guard guard(state->store->mutex);
    auto last = store::reward_last(*state->store->store);
    // Two checks in one: the read succeeded, and there is a record at all.
    ASSERT_TRUE(last && *last);
    EXPECT_EQ((*last)->confirm_present, c.short_answer) << c.answer.size();
  }
}

// A round that leaves nothing to say (an empty stream, white space, only
// markup) ends on the fallback sentence, shown and stored, never on an
// empty answer.
TEST_F(TurnTest, AnEmptyAnswerIsNeverStored) {
  const Json empties[] = {round_fragments({}), round_fragments({"  \n "})};
  for (const Json& empty : empties) {
    start({empty});
    auto answer = send("Summarise the plan");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["content"], FALLBACK_ANSWER);
    auto rows = stored((*answer)["conversation_id"].get<std::string>());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].content, FALLBACK_ANSWER);
    auto seen = chat_events();
    ASSERT_GE(seen.size(), 2u);
    // The fallback goes out as an ordinary "delta" right before the closing event, so the user
    // sees the same sentence that is stored.
    EXPECT_EQ(seen[seen.size() - 2].payload["event_type"], "delta");
    EXPECT_EQ(seen[seen.size() - 2].payload["content"], FALLBACK_ANSWER);
  }
}

TEST_F(TurnTest, TheMeasuredSpeedIsKeptForTheHealthReport) {
  // Twelve pieces 30 ms apart stretch the stream over about a third of a second. Sent all at once,
  // they would leave hardly any time between the first and the last piece to measure.
  start({{{"when", {{"stream", true}}},
          {"fragments", {"Plenty of text ", "arrives here ", "over a while ", "so the speed ", "can be measured ",
                         "from the first piece ", "that is shown ", "to the last one ", "that is shown, ",
                         "well beyond ", "the hold-back ", "of the filter."}},
          {"fragment_delay_ms", 30}}});
  ASSERT_TRUE(send("Summarise the plan"));
  const std::optional<double> speed = state->inference.decode_speed();
  ASSERT_TRUE(speed);
  EXPECT_GT(*speed, 0);
  // Exact equality is right here: the health report and the closing event have to carry one and
  // the same measurement, not two separate ones.
  EXPECT_EQ(*speed, chat_events().back().payload["timing"]["decode_tok_per_s"].get<double>());
}

// A llama-server sends its own timings with the last event of each round;
// the speed is theirs, summed over the rounds.
TEST_F(TurnTest, TheSpeedComesFromTheServersTimingsWhenItSendsThem) {
  // Builds a round whose last event is written raw, because the timings sit beside "choices" and
  // not in a text delta. The blank line after the data ends the event in the stream format.
  auto timed_round = [](const std::string& text, int tokens, double ms) {
    const Json last = {{"choices", Json::array({{{"finish_reason", "stop"}, {"index", 0}, {"delta", Json::object()}}})},
                       {"timings", {{"predicted_n", tokens}, {"predicted_ms", ms}}}};
    return round_steps(Json::array({{{"delta", text}}, {{"raw", "data: " + last.dump() + "\n\n"}}, {{"done", true}}}));
  };
  // The rounds run at 300 and about 33 tokens a second. Their plain average would be near 167, so
  // the 100 expected below can only come from adding up tokens and times first.
  start({timed_round("Saving it now.\n" + call("create_note", {{"title", "Plan"}, {"content", "x"}}), 30, 100.0),
         timed_round("The note is saved.", 10, 300.0)});
  ASSERT_TRUE(send("Write a note about the plan"));
  const Json timing = chat_events().back().payload["timing"];
  EXPECT_EQ(timing["decode_tok_per_s"], 100.0);  // 40 tokens in 400 ms
  EXPECT_EQ(state->inference.decode_speed(), 100.0);
}

// The save replaces the whole stored list: when that list cannot be read,
// nothing is saved and the stored rows stay as they were.
TEST_F(TurnTest, AnUnreadableStoredRowStaysAsItWas) {
  start({round_text("Noted.")});
  std::string id;
  {
    // This block gives the mutex back before run_sql and the turn need it.
    std::lock_guard guard(state->store->mutex);
    auto& db = *state->store->store;
    id = store::conv_create(db, std::nullopt, "general", false, std::nullopt)->id;
    store::StoredMessage a, b;
    a.role = "user";
    a.content = "First question";
    b.role = "assistant";
    b.content = "First answer";
    ASSERT_TRUE(store::conv_save_messages(db, id, {a, b}));
  }
  // Turns the answer into a two-byte blob that is not valid UTF-8. Writing it by SQL goes round
  // the store, which would take only proper messages.
  run_sql(*state, "UPDATE messages SET content = X'00FF' WHERE role = 'assistant'");
  const auto before = raw_rows(*state, id);
  ASSERT_EQ(before.size(), 2u);
  TurnRequest r = request("And a second one");
  r.conversation_id = id;
  auto answer = send(r);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["conversation_id"], id);
  // The turn is added after the stored rows, which stay byte for byte.
  const auto after = raw_rows(*state, id);
  // The two old rows plus the turn's question and answer: the turn is added to the list without
  // rewriting it.
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 2), before);
  // The new rows have ordinals 2 and 3, so reading from 2 skips the blob.
  const auto rows = stored_rows_from(*state, id, 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "user And a second one");
  EXPECT_EQ(rows[1], "assistant Noted.");
}

// Without a conversation the turn still answers; "done" and the answer say
// null rather than naming a conversation that does not exist.
TEST_F(TurnTest, NoConversationCanBeMadeTheTurnAnswersWithNull) {
  struct Case {
    const char* name;
    bool with_store;
    std::string why;
  };
  const Case cases[] = {{"no store", false, "Local store not initialized"},
                        {"store refuses writes", true, "attempt to write a readonly database"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be set before start(), which reads it to choose how the store is opened.
    with_store = c.with_store;
    start({round_text("Still here.")});
    // Comes after start() because it needs the open connection, and because setting up the
    // database has to write. From here on, every write on this connection fails with the message
    // in `why`.
    if (c.with_store) run_sql(*state, "PRAGMA query_only = 1");
    auto answer = send("Summarise the plan");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE((*answer)["conversation_id"].is_null());
    EXPECT_EQ((*answer)["content"], "Still here.");
    const Json done = chat_events().back().payload;
    EXPECT_EQ(done["event_type"], "done");
    EXPECT_TRUE(done["conversation_id"].is_null());
    EXPECT_TRUE(done.contains("timing"));
    EXPECT_GE(log.find("No conversation could be created, turn not saved: " + c.why), 0) << c.why;
    // The session history in memory still gets the question and the answer, so the chat can go on
    // without a store.
    EXPECT_EQ(history().size(), 2u);
  }
  // Checked once after the loop, so it shows that at least one of the cases logged the failed
  // reward record.
  EXPECT_GE(log.find("reward_create failed: "), 0);
}

}  // namespace
}  // namespace lumra::chat::turn::testing
