/*
 * Exercises the conversation functions against a temporary store: a test writes through one
 * function, then reads back through another or with direct SQL. Title making is checked on plain
 * message lists without a store. The store tests start by creating conversations, since messages
 * need an existing one, and then save, append, page or delete. Much of the checking concerns what
 * must survive: stored history after a failed write, given ids after a second save, and the title
 * when no new one can be made.
 */
#include <gtest/gtest.h>

#include "conversations/conversations.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

// Leaves the conversation id, ordinal and time at their defaults, because saving assigns them. An
// omitted id stays empty, which makes each save create a new one, so tests name an id only when
// they look for it later or want a clash.
StoredMessage msg(std::string role, std::optional<std::string> content, std::string id = "") {
  StoredMessage m;
  m.id = std::move(id);
  m.role = std::move(role);
  m.content = std::move(content);
  return m;
}

// Each row pairs a message list with the title it must give. An empty title and no title are
// different results: blank user text gives "", while a list without a usable first user message
// gives nullopt.
TEST(AutoTitle, Table) {
  // The text is 100 bytes long with its only space at index 85, so the cut falls there and keeps
  // all 85 letters, not just 80.
  std::string spaced = std::string(85, 'a') + " " + std::string(14, 'b');  // only space is the 86th character
  std::string wide;
  // The whole text is 120 bytes but only 40 characters, and the expected title keeps 78 bytes,
  // which is 26 whole characters. The limit is thus counted in bytes and moved back from 80 to a
  // character boundary, since 80 is not a multiple of 3.
  for (int i = 0; i < 40; ++i) wide += "\xe2\x82\xac";  // 40 x 3 bytes
  // The space at index 2 comes before the limit, so it must not be taken as the break. With none
  // later in the 100 bytes, the cut is at exactly 80.
  std::string early_space = "ab " + std::string(97, 'c');
  struct Case {
    const char* name;
    std::vector<StoredMessage> messages;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"short text is the title", {msg("user", "  Hello there \n")}, "Hello there"},
      {"cut at the first space after 80 characters", {msg("user", spaced)}, std::string(85, 'a') + "..."},
      {"no space after 80 characters", {msg("user", std::string(100, 'x'))}, std::string(80, 'x') + "..."},
      {"a space among the first 80 plays no part", {msg("user", early_space)}, early_space.substr(0, 80) + "..."},
      {"multi-byte text cut on a boundary", {msg("user", wide)}, wide.substr(0, 78) + "..."},
      {"line feed counts as a break",
       {msg("user", std::string(81, 'y') + "\nrest")},
       std::string(81, 'y') + "..."},
      {"blank content gives an empty title", {msg("user", "   ")}, ""},
      {"first user message only", {msg("assistant", "hi"), msg("user", "first"), msg("user", "second")}, "first"},
      {"role is case-sensitive", {msg("User", "no")}, std::nullopt},
      {"first user message without content", {msg("user", std::nullopt), msg("user", "later")}, std::nullopt},
      {"no messages", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(auto_title(c.messages), c.expected) << c.name;
}

// The fixture supplies the store together with the sql, text and count helpers, which reach the
// tables directly. They let a test plant values that the conversation functions do not write and
// check columns that those functions do not return.
class ConversationsTest : public testing::TempStore {};

TEST_F(ConversationsTest, CreateListAndJsonForm) {
  // The scope row has to exist first, because a conversation's scope_id is a foreign key. The
  // later attempts with "zz" fail for lack of such a row.
  sql("INSERT INTO scopes(id, name) VALUES ('p', 'P')");
  auto a = conv_create(store, std::nullopt, "general", false, std::nullopt);
  auto b = conv_create(store, std::string("Plan"), "research", true, std::string("p"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(conv_create(store, std::nullopt, "general", false, std::string("zz")).error(),
            "FOREIGN KEY constraint failed");
  auto all = conv_list(store, 50);
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 2u);
  // The conversation created last is listed first. Comparing the JSON text also shows that the
  // value returned by the create call equals the row read back.
  EXPECT_EQ(to_json((*all)[0]).dump(), to_json(*b).dump());
  auto form = to_json(*a);
  // Joining the keys in iteration order pins the order of the fields as well as their names, which
  // works because ordered_json keeps insertion order.
  std::string keys;
  for (auto& [k, v] : form.items()) keys += k + ",";
  EXPECT_EQ(keys,
            "id,title,context,deep_think,scope_id,quality_score,flagged_for_training,metadata,created_at,updated_at,");

  auto none = conv_list_scope(store, std::nullopt, 50);
  ASSERT_EQ(none->size(), 1u);
  EXPECT_EQ((*none)[0].id, a->id);
  auto in_p = conv_list_scope(store, std::string("p"), 50);
  ASSERT_EQ(in_p->size(), 1u);
  EXPECT_TRUE((*in_p)[0].deep_think);
  // Moving the first conversation into the scope leaves none without one, so the list for nullopt
  // becomes empty. A nullopt scope therefore selects unscoped conversations, not all of them.
  ASSERT_TRUE(conv_set_scope(store, a->id, std::string("p")));
  EXPECT_TRUE(conv_list_scope(store, std::nullopt, 50)->empty());
  EXPECT_TRUE(conv_list(store, 0)->empty());
  EXPECT_EQ(conv_set_scope(store, a->id, std::string("zz")).error(), "FOREIGN KEY constraint failed");
  // An update that matches no row still succeeds, so success here does not prove that the
  // conversation exists.
  EXPECT_TRUE(conv_set_scope(store, "nope", std::nullopt));
  EXPECT_TRUE(conv_set_title(store, "nope", "x"));

  // Direct SQL plants metadata that is not JSON. Reading must replace it with an empty object and
  // still return the row, so one damaged value does not hide the whole list.
  sql("UPDATE conversations SET metadata = 'broken', quality_score = 7 WHERE id = '" + a->id + "'");
  auto listed = conv_list(store, 50);
  ASSERT_TRUE(listed) << listed.error();
  for (auto& c : *listed) {
    if (c.id == a->id) {
      EXPECT_EQ(c.metadata, nlohmann::json::object());
      EXPECT_EQ(c.quality_score, 7);
    }
  }
  // 5000000000 is above 2147483647, the largest value of the 32-bit score field. Unlike broken
  // metadata, this makes the whole listing fail instead of being cut down to a wrong number.
  sql("UPDATE conversations SET quality_score = 5000000000 WHERE id = '" + a->id + "'");
  EXPECT_FALSE(conv_list(store, 50));
}

TEST_F(ConversationsTest, SaveAndLoadMessages) {
  auto c = conv_create(store, std::string("Manual"), "general", false, std::nullopt);
  auto m0 = msg("system", "be brief", "keep-me");
  m0.metadata = nlohmann::json::parse(R"({"z":1,"a":2})");
  // Ordinals come from the position in the saved list and the conversation id from the call's
  // argument. The loop below therefore expects 0, 1, 2 and the id of c, whatever the message
  // carried.
  m0.ordinal = 99;                 // ignored
  m0.conversation_id = "other";    // ignored
  auto m1 = msg("user", "What is the plan?");
  auto m2 = msg("assistant", std::nullopt);
  m2.tool_calls_json = R"([{"name":"x"}])";
  m2.thinking = "hmm";
  ASSERT_TRUE(conv_save_messages(store, c->id, {m0, m1, m2}));
  auto loaded = conv_load_messages(store, c->id);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded->size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*loaded)[i].ordinal, i);
    EXPECT_EQ((*loaded)[i].conversation_id, c->id);
    // None of the three messages brought a time, so all of them must get the same one from the
    // save.
    EXPECT_EQ((*loaded)[i].created_at, (*loaded)[0].created_at);
  }
  EXPECT_EQ((*loaded)[0].id, "keep-me");
  EXPECT_EQ((*loaded)[1].id.size(), 36u);
  // The keys were given as z, a but are stored as a, z, because nlohmann::json keeps object keys
  // sorted. Code that compares stored metadata as text must expect this order.
  EXPECT_EQ(text("SELECT metadata FROM messages WHERE id = 'keep-me'"), R"({"a":2,"z":1})");
  EXPECT_EQ((*loaded)[2].tool_calls_json, R"([{"name":"x"}])");
  EXPECT_FALSE((*loaded)[2].content);
  // The title given at creation was "Manual". The save replaces it with one made from the first
  // user message, at position 1 here, after the system message.
  EXPECT_EQ(text("SELECT title FROM conversations WHERE id = '" + c->id + "'"), "What is the plan?");
  EXPECT_EQ(count("SELECT message_count FROM conversations WHERE id = '" + c->id + "'"), 3);

  // Saving again keeps given ids; empty ids get new ones each time.
  std::string first_new = (*loaded)[1].id;
  // m1 still has an empty id, since the save did not write the generated one back into the
  // caller's message. Only a caller that loads the messages and saves those keeps the ids stable.
  ASSERT_TRUE(conv_save_messages(store, c->id, {m0, m1}));
  auto again = conv_load_messages(store, c->id);
  EXPECT_EQ((*again)[0].id, "keep-me");
  EXPECT_NE((*again)[1].id, first_new);

  // A title set by hand lasts until the next save with a user message.
  ASSERT_TRUE(conv_set_title(store, c->id, "Renamed"));
  // This list holds only a system message, so no title can be made and the one set by hand stays.
  // The next save contains a user message and overwrites it.
  ASSERT_TRUE(conv_save_messages(store, c->id, {m0}));
  EXPECT_EQ(text("SELECT title FROM conversations WHERE id = '" + c->id + "'"), "Renamed");
  ASSERT_TRUE(conv_save_messages(store, c->id, {m1}));
  EXPECT_EQ(text("SELECT title FROM conversations WHERE id = '" + c->id + "'"), "What is the plan?");

  // An empty list is a valid save: it removes the stored messages and sets the count to 0, but the
  // title stays because there is no user message to take one from.
  ASSERT_TRUE(conv_save_messages(store, c->id, {}));
  EXPECT_TRUE(conv_load_messages(store, c->id)->empty());
  EXPECT_EQ(count("SELECT message_count FROM conversations WHERE id = '" + c->id + "'"), 0);
  EXPECT_EQ(text("SELECT title FROM conversations WHERE id = '" + c->id + "'"), "What is the plan?");
  EXPECT_TRUE(conv_load_messages(store, "unknown")->empty());
}

TEST_F(ConversationsTest, FailedSaveKeepsTheStoredHistory) {
  auto c = conv_create(store, std::nullopt, "general", false, std::nullopt);
  auto other = conv_create(store, std::nullopt, "general", false, std::nullopt);
  ASSERT_TRUE(conv_save_messages(store, c->id, {msg("user", "original", "m-1"), msg("assistant", "reply", "m-2")}));
  // Message ids are unique across the whole table, not per conversation, so "taken" can make a
  // save into the other conversation fail.
  ASSERT_TRUE(conv_save_messages(store, other->id, {msg("user", "elsewhere", "taken")}));

  struct Case {
    const char* name;
    std::string conversation;
    std::vector<StoredMessage> messages;
    std::string error;
  };
  // In the first two cases the clash comes at the second message, after the first was acceptable.
  // The save must therefore also undo its earlier steps, including the removal of the old rows.
  const Case cases[] = {
      {"duplicate ids in the list", c->id, {msg("user", "a", "dup"), msg("user", "b", "dup")},
       "UNIQUE constraint failed: messages.id"},
      {"id of another conversation", c->id, {msg("user", "a"), msg("user", "b", "taken")},
       "UNIQUE constraint failed: messages.id"},
      {"unknown conversation", "ghost", {msg("user", "a")}, "FOREIGN KEY constraint failed"},
  };
  for (const auto& k : cases) {
    auto r = conv_save_messages(store, k.conversation, k.messages);
    ASSERT_FALSE(r) << k.name;
    EXPECT_EQ(r.error(), k.error) << k.name;
    // Reads c even in the "ghost" case, to show that a save aimed elsewhere leaves this history
    // alone. The stored count must stay 2 as well, so that it agrees with the rows.
    auto kept = conv_load_messages(store, c->id);
    ASSERT_EQ(kept->size(), 2u) << k.name;
    EXPECT_EQ(*(*kept)[0].content, "original") << k.name;
    EXPECT_EQ(count("SELECT message_count FROM conversations WHERE id = '" + c->id + "'"), 2) << k.name;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE conversation_id = 'ghost'"), 0);
}

TEST_F(ConversationsTest, DeleteTakesTheMessages) {
  auto c = conv_create(store, std::nullopt, "general", false, std::nullopt);
  ASSERT_TRUE(conv_save_messages(store, c->id, {msg("user", "x")}));
  EXPECT_EQ(conv_exists(store, c->id), true);
  ASSERT_TRUE(conv_delete(store, c->id));
  // Counts the whole table, which works because this test stored messages in one conversation
  // only. Rows left without a conversation would show up here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0);
  EXPECT_EQ(conv_exists(store, c->id), false);
  // Deleting an id that is already gone succeeds, so a repeated delete needs no check beforehand.
  EXPECT_TRUE(conv_delete(store, c->id));
}


// A conversation grown turn by turn with appends reads back as the same
// conversation saved whole after every turn, except that each row keeps
// its own time instead of the last save's.
TEST_F(ConversationsTest, AppendedTurnsReadBackAsTheWholeListSaved) {
  auto whole = conv_create(store, std::nullopt, "general", false, std::nullopt);
  auto appended = conv_create(store, std::nullopt, "general", false, std::nullopt);
  ASSERT_TRUE(whole && appended);
  struct Turn {
    StoredMessage user, answer;
  };
  std::vector<Turn> turns;
  for (int i = 0; i < 5; ++i) {
    // The turns differ on purpose: turn 1 has an image, turn 2 a user message without content and
    // turn 3 tool calls. Both ways of writing must carry the optional fields alike.
    Turn t{msg("user", i == 2 ? std::optional<std::string>() : "Question " + std::to_string(i)),
           msg("assistant", "Answer " + std::to_string(i))};
    t.answer.metadata = nlohmann::json{{"turn", i}};
    if (i == 3) t.answer.tool_calls_json = R"([{"name":"x"}])";
    t.user.image_url = i == 1 ? std::optional<std::string>("data:image/png;base64,AA") : std::nullopt;
    t.user.created_at = "2026-01-0" + std::to_string(i + 1) + "T10:00:00+00:00";
    t.answer.created_at = "2026-01-0" + std::to_string(i + 1) + "T10:00:05+00:00";
    turns.push_back(t);
  }
  // This moves the first user message to ordinal 2, with the text "Question 1". An append that
  // took the title from its own added messages would give a later question and fail at the end.
  turns[0].user.role = "system";  // the first user message is the second turn's
  for (std::size_t i = 0; i < turns.size(); ++i) {
    for (StoredMessage* m : {&turns[i].user, &turns[i].answer}) m->id = "id-" + std::to_string(i) + m->role;
    // The whole copy loads everything, adds two messages and saves the full list again, while the
    // other copy only appends the two. After turn 4 each holds 10 rows.
    auto existing = conv_load_messages(store, whole->id);
    ASSERT_TRUE(existing);
    existing->push_back(turns[i].user);
    existing->push_back(turns[i].answer);
    ASSERT_TRUE(conv_save_messages(store, whole->id, *existing));
    // Ids are unique across conversations: the appended copy's get a prefix.
    StoredMessage user = turns[i].user, answer = turns[i].answer;
    user.id = "b-" + user.id;
    answer.id = "b-" + answer.id;
    ASSERT_TRUE(conv_append_messages(store, appended->id, {user, answer}));
    if (i == 2) {
      // A title set by hand lasts until the next turn, as with a whole save.
      ASSERT_TRUE(conv_set_title(store, whole->id, "Renamed"));
      ASSERT_TRUE(conv_set_title(store, appended->id, "Renamed"));
    }
  }
  auto a = conv_load_messages(store, whole->id);
  auto b = conv_load_messages(store, appended->id);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->size(), 10u);
  ASSERT_EQ(b->size(), a->size());
  for (std::size_t i = 0; i < a->size(); ++i) {
    StoredMessage x = (*a)[i], y = (*b)[i];
    // Each turn stored two rows, so row 7 belongs to turn 3 and, being odd, is its answer.
    const Turn& t = turns[i / 2];
    EXPECT_EQ(y.created_at, i % 2 == 0 ? t.user.created_at : t.answer.created_at) << i;
    EXPECT_EQ(y.id, "b-" + x.id);
    // The id, conversation id and time differ between the copies by design. They are made equal
    // here so that the JSON comparison covers the remaining fields.
    y.id = x.id;
    x.conversation_id = y.conversation_id = "";
    x.created_at = y.created_at = "";
    EXPECT_EQ(to_json(x).dump(), to_json(y).dump()) << i;
  }
  for (const char* column : {"title", "message_count"}) {
    const std::string q = std::string("SELECT ") + column + " FROM conversations WHERE id = '";
    EXPECT_EQ(text(q + whole->id + "'"), text(q + appended->id + "'")) << column;
  }
  EXPECT_EQ(text("SELECT title FROM conversations WHERE id = '" + appended->id + "'"), "Question 1");
  EXPECT_EQ(count("SELECT message_count FROM conversations WHERE id = '" + appended->id + "'"), 10);
}

TEST_F(ConversationsTest, AFailedAppendAddsNothing) {
  auto c = conv_create(store, std::nullopt, "general", false, std::nullopt);
  ASSERT_TRUE(conv_append_messages(store, c->id, {msg("user", "original", "m-1"), msg("assistant", "reply", "m-2")}));
  // The first message is valid and the second repeats a stored id. If the append were not one
  // transaction, "new" would remain as a third row.
  auto r = conv_append_messages(store, c->id, {msg("user", "new"), msg("assistant", "clash", "m-1")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "UNIQUE constraint failed: messages.id");
  auto kept = conv_load_messages(store, c->id);
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ(*(*kept)[1].content, "reply");
  EXPECT_EQ(count("SELECT message_count FROM conversations WHERE id = '" + c->id + "'"), 2);
  EXPECT_EQ(conv_append_messages(store, "ghost", {msg("user", "a")}).error(), "FOREIGN KEY constraint failed");
}

TEST_F(ConversationsTest, RecentDialogueReadsOnlyTheNewestWindow) {
  auto c = conv_create(store, std::nullopt, "general", false, std::nullopt);
  // Only ordinals 1, 4 and 5 qualify, each with 10 bytes of content. The system message, the tool
  // message and the assistant message without content are passed over.
  std::vector<StoredMessage> messages = {msg("system", "rules"), msg("user", "0123456789"), msg("tool", "x"),
                                         msg("assistant", std::nullopt), msg("assistant", "abcdefghij"),
                                         msg("user", "klmnopqrst")};
  ASSERT_TRUE(conv_save_messages(store, c->id, messages));
  struct Case {
    std::size_t bytes;
    std::vector<std::string> contents;
  };
  // A limit of 10 is met by the newest message alone. At 11 the total of 10 is still short, so the
  // next older one is added whole and the result holds 20 bytes. At 1000 the messages run out
  // first.
  const Case cases[] = {{0, {}},
                        {1, {"klmnopqrst"}},
                        {10, {"klmnopqrst"}},
                        {11, {"abcdefghij", "klmnopqrst"}},
                        {1000, {"0123456789", "abcdefghij", "klmnopqrst"}}};
  for (const Case& k : cases) {
    auto got = conv_load_recent_dialogue(store, c->id, k.bytes);
    ASSERT_TRUE(got) << got.error();
    std::vector<std::string> contents;
    for (const auto& m : *got) contents.push_back(*m.content);
    EXPECT_EQ(contents, k.contents) << k.bytes;
  }
  auto all = conv_load_recent_dialogue(store, c->id, 1000);
  // The ordinals are those in the full conversation, gaps included, not positions in the result.
  EXPECT_EQ((*all)[0].ordinal, 1);
  EXPECT_EQ((*all)[2].ordinal, 5);
}


TEST_F(ConversationsTest, WindowsReadTheNewestMessagesBeforeAnOrdinal) {
  auto c = conv_create(store, std::nullopt, "general", false, std::nullopt);
  auto other = conv_create(store, std::nullopt, "general", false, std::nullopt);
  std::vector<StoredMessage> messages;
  for (int i = 0; i < 7; ++i) messages.push_back(msg(i % 2 ? "assistant" : "user", "m" + std::to_string(i)));
  ASSERT_TRUE(conv_save_messages(store, c->id, messages));
  // The second conversation has the same texts and ordinals, so a query that forgot to filter by
  // conversation would return doubled or foreign rows.
  ASSERT_TRUE(conv_save_messages(store, other->id, messages));
  struct Case {
    std::optional<std::int64_t> before;
    std::optional<std::uint32_t> limit;
    std::vector<int> ordinals;
    bool has_earlier;
  };
  // The upper bound is exclusive: before 4 with limit 3 gives 1, 2, 3 and leaves 0 as earlier,
  // while limit 4 reaches 0 and leaves nothing. Limit 0 returns no messages yet still reports
  // earlier ones, and a bound of 0 or below has none before it.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {0, 1, 2, 3, 4, 5, 6}, false},
      {std::nullopt, 3, {4, 5, 6}, true},
      {std::nullopt, 7, {0, 1, 2, 3, 4, 5, 6}, false},
      {std::nullopt, 100, {0, 1, 2, 3, 4, 5, 6}, false},
      {std::nullopt, 0, {}, true},
      {4, 3, {1, 2, 3}, true},
      {4, 4, {0, 1, 2, 3}, false},
      {4, std::nullopt, {0, 1, 2, 3}, false},
      {1, 5, {0}, false},
      {0, 5, {}, false},
      {100, 2, {5, 6}, true},
      {-1, 2, {}, false},
  };
  for (const Case& k : cases) {
    // In the failure text -99 and 99 mark an absent bound and an absent limit; no case uses them
    // as real values.
    const std::string name = std::to_string(k.before.value_or(-99)) + "/" + std::to_string(k.limit.value_or(99));
    auto got = conv_load_window(store, c->id, k.before, k.limit);
    ASSERT_TRUE(got) << got.error();
    std::vector<int> ordinals;
    for (const auto& m : got->messages) {
      ordinals.push_back(m.ordinal);
      EXPECT_EQ(m.conversation_id, c->id) << name;
      EXPECT_EQ(*m.content, "m" + std::to_string(m.ordinal)) << name;
    }
    EXPECT_EQ(ordinals, k.ordinals) << name;
    EXPECT_EQ(got->has_earlier, k.has_earlier) << name;
  }
  auto none = conv_load_window(store, "no-such-conversation", std::nullopt, 5);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->messages.empty());
  EXPECT_FALSE(none->has_earlier);
}

// A reader paging back from the end, window by window, ends with the list a
// whole load gives.
TEST_F(ConversationsTest, PagingBackReadsTheWholeConversationOnce) {
  auto c = conv_create(store, std::nullopt, "general", false, std::nullopt);
  std::vector<StoredMessage> messages;
  for (int i = 0; i < 23; ++i) messages.push_back(msg(i % 2 ? "assistant" : "user", "m" + std::to_string(i)));
  ASSERT_TRUE(conv_save_messages(store, c->id, messages));
  auto whole = conv_load_messages(store, c->id);
  ASSERT_TRUE(whole);
  std::vector<StoredMessage> paged;
  std::optional<std::int64_t> before;
  // With 23 messages and a limit of 5 the windows are 18-22, 13-17, 8-12, 3-7 and 0-2, so five
  // passes suffice. The bound of 10 ends the test if has_earlier never turns false.
  for (int pages = 0; pages < 10; ++pages) {
    auto got = conv_load_window(store, c->id, before, 5);
    ASSERT_TRUE(got) << got.error();
    // Each window is in order but older than what was read before, so it goes in front.
    paged.insert(paged.begin(), got->messages.begin(), got->messages.end());
    if (!got->has_earlier) break;
    // The oldest ordinal held becomes the next exclusive bound, so windows neither overlap nor
    // leave a gap. front() is valid here because a limit above 0 with earlier messages left means
    // that the window is not empty.
    before = got->messages.front().ordinal;
  }
  ASSERT_EQ(paged.size(), whole->size());
  for (std::size_t i = 0; i < paged.size(); ++i) EXPECT_EQ(to_json(paged[i]).dump(), to_json((*whole)[i]).dump());
}

}  // namespace
}  // namespace lumra::store
