/*
 * Checks feedback rows and conversation tags on a temporary store, comparing what the functions
 * return with the text held in the tables. The tagging tests look at the metadata column in two
 * ways: parsed, to count and read the tags, and raw, to pin the order of the keys and show that
 * unrelated content survives.
 */
#include <gtest/gtest.h>

#include "conversations/conversations.h"
#include "feedback/feedback.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class FeedbackTest : public testing::TempStore {
 protected:
  std::string metadata(const std::string& id) {
    return text("SELECT metadata FROM conversations WHERE id = '" + id + "'");
  }
};

TEST_F(FeedbackTest, CreateReadsBackTheStoredTime) {
  auto f = feedback_create(store, "q", "a", "pass", "", "report");
  ASSERT_TRUE(f) << f.error();
  // The table holds a single row at this point, so the query needs no id.
  EXPECT_EQ(f->created_at, text("SELECT created_at FROM feedback"));
  EXPECT_FALSE(f->synced);
  std::string keys;
  auto form = to_json(*f);
  for (auto& [k, v] : form.items()) keys += k + ",";
  EXPECT_EQ(keys, "id,prompt,response,rating,scope_domain,doc_type,synced,created_at,");
  // The refused rating must leave nothing behind: the count below still finds just the first row.
  auto bad = feedback_create(store, "q", "a", "meh", "", "");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "CHECK constraint failed: rating IN ('pass', 'fail')");
  EXPECT_EQ(count("SELECT COUNT(*) FROM feedback"), 1);
}

TEST_F(FeedbackTest, TaggingAConversation) {
  auto c = conv_create(store, std::nullopt, "general", false, std::nullopt);
  ASSERT_TRUE(conv_tag(store, c->id, "feature-request", std::nullopt));
  auto m = nlohmann::json::parse(metadata(c->id));
  // One key in total shows that tagging added the list and nothing else.
  ASSERT_EQ(m.size(), 1u);
  ASSERT_EQ(m["session_tags"].size(), 1u);
  EXPECT_EQ(m["session_tags"][0]["type"], "feature-request");
  EXPECT_EQ(m["session_tags"][0]["note"], nullptr);
  EXPECT_TRUE(m["session_tags"][0]["at"].get<std::string>().ends_with("+00:00"));
  // The raw text is checked because a parsed object would not show the order. Keys are written
  // sorted, so "at" comes before "note" and "type".
  EXPECT_EQ(metadata(c->id).find(R"({"session_tags":[{"at":)"), 0u);

  std::string before = text("SELECT updated_at FROM conversations WHERE id = '" + c->id + "'");
  // Tagging again with the same type adds no second entry, yet it still counts as a write and
  // moves updated_at.
  ASSERT_TRUE(conv_tag(store, c->id, "feature-request", std::string("again")));
  EXPECT_EQ(nlohmann::json::parse(metadata(c->id))["session_tags"].size(), 1u);
  EXPECT_NE(text("SELECT updated_at FROM conversations WHERE id = '" + c->id + "'"), before);
  // Types are compared with their case, so this one is new. With "feedback" the list grows to 1 +
  // 1 + 1 = 3 and the last tag sits at index 2.
  ASSERT_TRUE(conv_tag(store, c->id, "Feature-Request", std::string("case differs")));
  ASSERT_TRUE(conv_tag(store, c->id, "feedback", std::string("note")));
  auto tags = nlohmann::json::parse(metadata(c->id))["session_tags"];
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[2]["note"], "note");

  EXPECT_EQ(conv_tag(store, "ghost", "feedback", std::nullopt).error(), "conversation not found");
}

TEST_F(FeedbackTest, TaggingOddMetadata) {
  struct Case {
    std::string stored;
    std::string expected_start;  // stored metadata afterwards, up to the new tag's time
  };
  // In order: another key is kept, a list of the wrong type is replaced, and text that is not JSON
  // or is null counts as empty. The last case already has a "feedback" tag behind two odd entries,
  // so its expected text is complete and nothing may be added.
  const Case cases[] = {
      {R"({"keep":1})", R"({"keep":1,"session_tags":[{"at":)"},
      {R"({"session_tags":"text"})", R"({"session_tags":[{"at":)"},
      {"not json", R"({"session_tags":[{"at":)"},
      {"null", R"({"session_tags":[{"at":)"},
      {R"({"session_tags":[1,{"type":2},{"type":"feedback"}]})", R"({"session_tags":[1,{"type":2},{"type":"feedback"}]})"},
  };
  auto c = conv_create(store, std::nullopt, "general", false, std::nullopt);
  for (const auto& k : cases) {
    with_lock(store, [&](sqlite3* db) {
      // The text is bound, not pasted into the SQL, so its quotes need no care. There is no WHERE
      // because the test makes just one conversation.
      auto st = Stmt::prepare(db, "UPDATE conversations SET metadata = ?1");
      st->bind(1, k.stored);
      return st->run();
    });
    ASSERT_TRUE(conv_tag(store, c->id, "feedback", std::nullopt)) << k.stored;
    // rfind with position 0 looks at the start alone, which makes this a prefix test. The rest
    // holds the time of the new tag and cannot be known beforehand.
    EXPECT_EQ(metadata(c->id).rfind(k.expected_start, 0), 0u) << k.stored << " -> " << metadata(c->id);
  }
  // An array cannot hold the key: refused, and left as it was.
  sql("UPDATE conversations SET metadata = '[1,2]'");
  EXPECT_FALSE(conv_tag(store, c->id, "feedback", std::nullopt));
  EXPECT_EQ(metadata(c->id), "[1,2]");
}

}  // namespace
}  // namespace lumra::store
