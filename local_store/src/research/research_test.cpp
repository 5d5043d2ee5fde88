/*
 * Exercises the research functions on a temporary store: adding, filtering, saving with tags and
 * deleting. Rows for the filter test are inserted by raw SQL with fixed times so that their order
 * is known. Other checks read the tags column directly, to see the stored text and not only the
 * parsed list. The expected errors are SQLite's own messages, because these functions do not
 * replace them.
 */
#include <gtest/gtest.h>

#include <regex>

#include "research/research.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class ResearchTest : public testing::TempStore {
 protected:
  // Reduces a listing to its ids in the order returned, so a comparison checks the filter and the
  // sorting together.
  std::vector<std::string> ids(const Result<std::vector<ResearchEntry>>& r) {
    EXPECT_TRUE(r) << r.error();
    std::vector<std::string> out;
    for (auto& e : *r) out.push_back(e.id);
    return out;
  }
};

TEST_F(ResearchTest, AddAnswersTheEntryAndStoresDatabaseTime) {
  auto e = research_add(store, "search", std::nullopt, "fts5 ranking", std::string("https://x"), std::nullopt,
                        std::nullopt);
  ASSERT_TRUE(e) << e.error();
  // The returned entry carries the time built in code, with an offset; the listed one below has
  // the database's form, with a space and no offset. The two strings are therefore not comparable.
  EXPECT_TRUE(e->created_at.ends_with("+00:00"));
  auto listed = research_list(store, std::nullopt, std::nullopt, false, 50);
  ASSERT_EQ(listed->size(), 1u);
  const auto& got = (*listed)[0];
  EXPECT_FALSE(got.saved);
  EXPECT_TRUE(got.tags.empty());
  EXPECT_TRUE(std::regex_match(got.created_at, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << got.created_at;
  std::string keys;
  // The JSON value needs a name because items() only refers to it; a temporary could be gone while
  // the loop runs.
  auto form = to_json(got);
  for (auto& [k, v] : form.items()) keys += k + ",";
  EXPECT_EQ(keys, "id,kind,scope_id,query,url,title,snippet,saved,tags,created_at,");
  // No scope "ghost" exists, so the foreign key refuses the insert.
  EXPECT_EQ(research_add(store, "search", std::string("ghost"), "q", std::nullopt, std::nullopt, std::nullopt).error(),
            "FOREIGN KEY constraint failed");
}

TEST_F(ResearchTest, ListFilters) {
  sql("INSERT INTO scopes(id, name) VALUES ('p', 'P'), ('q', 'Q')");
  // The times are one second apart, so newest first means r-q, s-p, r-p, s-none. The id names give
  // the kind and the project of each row.
  sql(R"(INSERT INTO research_entries(id, kind, scope_id, saved, created_at) VALUES
    ('s-none', 'search', NULL, 0, '2025-01-01 00:00:01'),
    ('r-p', 'reading', 'p', 1, '2025-01-01 00:00:02'),
    ('s-p', 'search', 'p', 0, '2025-01-01 00:00:03'),
    ('r-q', 'reading', 'q', 1, '2025-01-01 00:00:04'))");
  struct Case {
    std::optional<std::string> kind, scope;
    bool saved;
    std::uint32_t limit;
    std::vector<std::string> expected;
  };
  // The cases cover no filter, saved only, kind with project, project alone, and the limit. With
  // kind "search" and limit 1, s-p at second 3 wins over s-none at second 1. Limit 0 must give no
  // rows, not all of them.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, 50, {"r-q", "s-p", "r-p", "s-none"}},
      {std::nullopt, std::nullopt, true, 50, {"r-q", "r-p"}},
      {"reading", std::string("p"), false, 50, {"r-p"}},
      {std::nullopt, std::string("p"), false, 50, {"s-p", "r-p"}},
      {"search", std::nullopt, false, 1, {"s-p"}},
      {std::nullopt, std::nullopt, false, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(research_list(store, c.kind, c.scope, c.saved, c.limit)), c.expected);
  }
}

TEST_F(ResearchTest, SaveFilesAndTags) {
  sql("INSERT INTO scopes(id, name) VALUES ('p', 'P')");
  auto e = research_add(store, "reading", std::string("p"), "", std::nullopt, std::string("Page"), std::nullopt);
  ASSERT_TRUE(research_save(store, e->id, std::nullopt, std::vector<std::string>{"a", "b"}));
  // Listing only saved rows already shows that the mark was set, since the entry was added
  // unsaved.
  auto got = (*research_list(store, std::nullopt, std::nullopt, true, 5))[0];
  EXPECT_TRUE(got.saved);
  // No project was passed to research_save, so the one given at creation must remain.
  EXPECT_EQ(got.scope_id, "p");
  EXPECT_EQ(got.tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(text("SELECT tags FROM research_entries"), R"(["a","b"])");
  ASSERT_TRUE(research_save(store, e->id, std::nullopt, std::nullopt));  // keeps project and tags
  EXPECT_EQ(text("SELECT tags FROM research_entries"), R"(["a","b"])");
  // An empty list counts as given, so it replaces the tags, unlike the missing list above.
  ASSERT_TRUE(research_save(store, e->id, std::nullopt, std::vector<std::string>{}));
  EXPECT_EQ(text("SELECT tags FROM research_entries"), "[]");
  EXPECT_EQ(research_save(store, e->id, std::string("ghost"), std::nullopt).error(), "FOREIGN KEY constraint failed");
  // An unknown id is no error for saving; research_exists is what reports it.
  EXPECT_TRUE(research_save(store, "nope", std::nullopt, std::nullopt));
  EXPECT_EQ(research_exists(store, "nope"), false);
  EXPECT_EQ(research_exists(store, e->id), true);

  // An object, an array with a number in it, and text that is not JSON. In the second case even
  // the valid "a" is dropped: the list is taken whole or not at all.
  for (const char* bad : {"{}", R"(["a",1])", "oops"}) {
    sql(std::string("UPDATE research_entries SET tags = '") + bad + "'");
    EXPECT_TRUE((*research_list(store, std::nullopt, std::nullopt, false, 5))[0].tags.empty()) << bad;
  }
  ASSERT_TRUE(research_delete(store, e->id));
  EXPECT_TRUE(research_list(store, std::nullopt, std::nullopt, false, 5)->empty());
  // A repeated delete finds no row and still succeeds.
  EXPECT_TRUE(research_delete(store, e->id));
}

}  // namespace
}  // namespace lumra::store
