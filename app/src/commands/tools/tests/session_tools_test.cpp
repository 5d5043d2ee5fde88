// Sessions, research history, saved readings and the question to the user.
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// Drives the session, research history, saved reading and question tools by name and checks the
// exact answer text, and in several tests also the rows left in the store. SetUp adds project p1
// to the migrated store, so a test can choose between that project and the unassigned home;
// "ghost" stands for an id that names nothing. Rows are made directly through the store, then
// given set times by SQL, which fixes their order and the times the answers print.
class SessionTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The row has to exist before a test files something under p1: scope ids are held to a foreign
    // key, as the "ghost" scope cases below show.
    sql("INSERT INTO scopes(id, name) VALUES ('p1', 'P')");
  }
  std::string session(const std::optional<std::string>& title, const std::optional<std::string>& scope,
                      const std::string& updated) {
    auto c = store::conv_create(store(), title, "general", false, scope).value();
    // conv_create is given no time, so the row is changed afterwards. The text goes into the SQL
    // unescaped, so a time passed here must not hold a single quote.
    sql("UPDATE conversations SET updated_at = '" + updated + "' WHERE id = '" + c.id + "'");
    return c.id;
  }
};

TEST_F(SessionTest, SessionLogListByContainer) {
  EXPECT_EQ(run("session_log_list"), "No sessions found in the unassigned home container.");
  EXPECT_EQ(run("session_log_list", R"({"scope_id":"p1"})"), "No sessions found in this project container.");
  const std::string a = session(std::string("Budget talk"), std::nullopt, "2024-01-02");
  const std::string b = session(std::nullopt, std::nullopt, "2024-01-03");
  const std::string c = session(std::string("Scoped"), std::string("p1"), "2024-01-01");
  // The newer b comes before a, and its absent title reads "Untitled session". The session in p1
  // is left out: without a scope_id the tool lists the home, not everything.
  EXPECT_EQ(run("session_log_list"), b + " | Untitled session | project: unassigned | updated: 2024-01-03\n" + a +
                                         " | Budget talk | project: unassigned | updated: 2024-01-02");
  EXPECT_EQ(run("session_log_list", R"({"scope_id":"p1"})"), c + " | Scoped | project: p1 | updated: 2024-01-01");
  // The limit: a JSON integer's low 32 bits; anything else means 20.
  for (int i = 0; i < 25; ++i) session(std::nullopt, std::nullopt, "2023-01-01");
  // The answer has no newline at its end, so lines are newlines plus one. An empty answer text
  // would also count as 1, which is why limit 0 is checked by its words instead.
  auto lines = [&](const json& limit) {
    const std::string text = run("session_log_list", json{{"limit", limit}});
    return std::count(text.begin(), text.end(), '\n') + 1;
  };
  // 4294967299 is 2^32 + 3, so its low 32 bits are 3. The home now holds 27 sessions (a, b and the
  // 25 from the loop), enough for a limit of 20 to be a real cut.
  EXPECT_EQ(lines(4294967299ull), 3);
  EXPECT_EQ(lines(5.0), 20);
  EXPECT_EQ(lines("5"), 20);
  // A negative number falls back to 20 and is not wrapped: the low 32 bits of -1 would be
  // 4294967295, and all 27 sessions would be listed.
  EXPECT_EQ(lines(-1), 20);
  EXPECT_EQ(lines(1), 1);
  // Zero is a limit of its own and does not mean 20. It yields no rows, so the answer is the same
  // as for an empty container.
  EXPECT_EQ(run("session_log_list", R"({"limit":0})"), "No sessions found in the unassigned home container.");
}

TEST_F(SessionTest, AssignToProjectAndBack) {
  const std::string s = session(std::nullopt, std::nullopt, "2024-01-01");
  EXPECT_EQ(run("assign_to_project", json{{"session_id", s}, {"scope_id", "p1"}}), "Session assigned to the project container.");
  EXPECT_EQ(store::conv_list_scope(store(), std::string("p1"), 5).value().size(), 1u);
  // An empty scope_id moves the session back to the home. The store is asked after each move, so
  // the answer alone is not taken as proof.
  EXPECT_EQ(run("assign_to_project", json{{"session_id", s}, {"scope_id", ""}}), "Session assigned to the unassigned home.");
  EXPECT_EQ(store::conv_list_scope(store(), std::nullopt, 5).value().size(), 1u);
  // The answer passes on SQLite's own words: the foreign key turns the unknown project down.
  EXPECT_EQ(run("assign_to_project", json{{"session_id", s}, {"scope_id", "ghost"}}),
            "Error assigning session: FOREIGN KEY constraint failed");
}

// A session id that names nothing is reported, not answered as done.
TEST_F(SessionTest, AssigningAMissingSessionIsAnError) {
  // p1 exists, so the failure can come only from the session id. One ticket shows that the failing
  // call still took the store slot once; call() checks that it was let go.
  auto c = call("assign_to_project", R"({"session_id":"ghost","scope_id":"p1"})"_json);
  EXPECT_EQ(c.text, "Error assigning session: conversation not found");
  EXPECT_EQ(c.slot_tickets, 1u);
}

TEST_F(SessionTest, SessionLogTag) {
  const std::string s = session(std::nullopt, std::nullopt, "2024-01-01");
  EXPECT_EQ(run("session_log_tag", json{{"session_id", s}, {"what", "feedback"}, {"note", "slow"}}), "Session tagged as feedback.");
  // A note that is not a string does not stop the tagging: the 5 is stored as null, as the check
  // on tags[1] shows.
  EXPECT_EQ(run("session_log_tag", json{{"session_id", s}, {"what", "feature-request"}, {"note", 5}}),
            "Session tagged as feature-request.");
  // Tags are kept as an array under "session_tags" in the conversation's metadata. The second call
  // adds to it and leaves the first tag in place, in the order of the calls.
  const json tags = json::parse(text_of("SELECT metadata FROM conversations WHERE id = '" + s + "'"))["session_tags"];
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0]["note"], "slow");
  EXPECT_TRUE(tags[1]["note"].is_null());
  EXPECT_EQ(run("session_log_tag", R"({"session_id":"ghost","what":"feedback"})"), "Error tagging session: conversation not found");
}

TEST_F(SessionTest, ResearchHistoryAndSavedReadings) {
  EXPECT_EQ(run("search_history_list"), "No research history found in this container.");
  EXPECT_EQ(run("saved_reading_list"), "No saved readings in this container.");
  // The three entries differ in what they can be listed by: search has just a query, page a title
  // and a URL, bare a query and a URL but no title.
  auto search = store::research_add(store(), "search", std::nullopt, "rust async", std::nullopt, std::nullopt, std::nullopt).value();
  auto page = store::research_add(store(), "reading", std::string("p1"), "", std::string("https://a.example"),
                                  std::string("Async book"), std::nullopt).value();
  auto bare = store::research_add(store(), "reading", std::nullopt, "q", std::string("https://b.example"), std::nullopt,
                                  std::nullopt).value();
  // Gives search, page and bare the seconds 01, 02 and 03, so the newest-first order expected
  // below does not hang on how fast the rows were made.
  sql("UPDATE research_entries SET created_at = '2024-01-01 00:00:0' || CASE id WHEN '" + search.id + "' THEN '1' WHEN '" +
      page.id + "' THEN '2' ELSE '3' END");
  // With no scope_id the history spans containers, so page from p1 is listed too. Each line shows
  // the title if there is one, else the URL, else the query: bare shows its URL although it has
  // the query "q".
  EXPECT_EQ(run("search_history_list", R"({"kind":"all"})"),
            "[reading] https://b.example | saved: false | 2024-01-01 00:00:03\n"
            "[reading] Async book | saved: false | 2024-01-01 00:00:02\n"
            "[search] rust async | saved: false | 2024-01-01 00:00:01");
  EXPECT_EQ(run("search_history_list", R"({"kind":"search"})"), "[search] rust async | saved: false | 2024-01-01 00:00:01");
  EXPECT_EQ(run("search_history_list", R"({"scope_id":"p1","limit":1})"),
            "[reading] Async book | saved: false | 2024-01-01 00:00:02");

  EXPECT_EQ(run("saved_reading_save", json{{"entry_id", page.id}, {"tags", {"rust", 1}}}), "Reading saved to the unassigned home.");
  // The tags given were "rust" and 1; the number is dropped and the string kept.
  EXPECT_EQ(text_of("SELECT tags FROM research_entries WHERE id = '" + page.id + "'"), R"(["rust"])");
  EXPECT_EQ(text_of("SELECT scope_id FROM research_entries WHERE id = '" + page.id + "'"), "p1");  // kept
  EXPECT_EQ(run("saved_reading_save", json{{"entry_id", bare.id}, {"scope_id", "p1"}}), "Reading saved to the project.");
  // A missing title stays empty here, so the line for bare starts with " | ". The history list
  // above puts the URL in its place.
  EXPECT_EQ(run("saved_reading_list"), " | https://b.example\nAsync book | https://a.example");
  EXPECT_EQ(run("saved_reading_save", json{{"entry_id", page.id}, {"scope_id", "ghost"}}),
            "Error saving reading: FOREIGN KEY constraint failed");
}

// An entry id that names nothing is reported, not answered as saved.
TEST_F(SessionTest, SavingAMissingReadingIsAnError) {
  EXPECT_EQ(run("saved_reading_save", R"({"entry_id":"ghost"})"), "Error saving reading: research entry not found");
}

TEST_F(ToolTest, AskUserFormsItsQuestion) {
  EXPECT_EQ(run("ask_user", R"({"question":"Which one?"})"),
            "Question for user: Which one?\nFork: proceed | explore\n[Awaiting user response in chat]");
  EXPECT_EQ(run("ask_user", R"({"question":"Q","recommendation":"A","reason":"fast"})"),
            "Question for user: Q\nRecommendation: A\nReason: fast\nFork: proceed | explore\n[Awaiting user response in chat]");
  // An empty recommendation and a reason that is not a string drop their lines, just as if they
  // had not been given; the question is still asked.
  EXPECT_EQ(run("ask_user", R"({"question":"Q","recommendation":"","reason":7})"),
            "Question for user: Q\nFork: proceed | explore\n[Awaiting user response in chat]");
}

}  // namespace
}  // namespace lumra::tools::testing
