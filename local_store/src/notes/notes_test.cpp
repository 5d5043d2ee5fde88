/*
 * Covers the life of a note on a temporary store: creation, reading, updates, scope and pin
 * changes, deletion, listing and search. After a call the tests often look at the notes and
 * content_chunks tables with raw SQL, because a wrong or leftover chunk would not show in the note
 * that is returned. Where a write is expected to fail, they also check that the earlier state is
 * still there.
 */
#include <gtest/gtest.h>

#include "chunks/chunks.h"
#include "notes/notes.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class NotesTest : public testing::TempStore {
 protected:
  std::int64_t chunks_of(const std::string& id) {
    return count("SELECT COUNT(*) FROM content_chunks WHERE source_type = 'note' AND source_id = '" + id + "'");
  }
  void make_scope(const std::string& id) { sql("INSERT INTO scopes(id, name) VALUES ('" + id + "', 'P')"); }
};

TEST_F(NotesTest, CreateGetAndJsonForm) {
  auto n = note_create(store, "Budget", "planned spend", std::nullopt);
  ASSERT_TRUE(n) << n.error();
  EXPECT_EQ(n->created_at, n->updated_at);
  EXPECT_TRUE(n->created_at.ends_with("+00:00"));
  auto got = note_get(store, n->id);
  ASSERT_TRUE(got) << got.error();
  // The note from the create is built in memory and the other is read from the table, so equal
  // text shows that the defaults of tags and pin agree as well.
  EXPECT_EQ(to_json(*got).dump(), to_json(*n).dump());
  auto keys = nlohmann::ordered_json::array();
  auto form = to_json(*got);
  for (auto& [k, v] : form.items()) keys.push_back(k);
  // Collected in an array, so the names and their order are both pinned.
  EXPECT_EQ(keys.dump(), R"(["id","title","content","tags","pinned","scope_id","created_at","updated_at"])");
  EXPECT_EQ(to_json(*got)["scope_id"], nullptr);
  EXPECT_EQ(chunks_of(n->id), 1);

  auto missing = note_get(store, "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Query returned no rows");
  auto bad_scope = note_create(store, "t", "c", std::string("no-such-project"));
  ASSERT_FALSE(bad_scope);
  EXPECT_EQ(bad_scope.error(), "FOREIGN KEY constraint failed");
  // The create with the unknown scope must leave no row, so just the first note is counted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 1);
}

TEST_F(NotesTest, TagsColumnReadsLeniently) {
  auto n = note_create(store, "t", "c", std::nullopt);
  struct Case {
    std::string stored;
    std::vector<std::string> expected;
  };
  // The second case is not JSON and the third is JSON but no list. In the last, a single number
  // among the strings empties the whole list; "a" is not kept on its own.
  const Case cases[] = {{R"(["a","b"])", {"a", "b"}}, {"not json", {}}, {"{}", {}}, {R"(["a",1])", {}}};
  for (const auto& c : cases) {
    with_lock(store, [&](sqlite3* db) {
      auto st = Stmt::prepare(db, "UPDATE notes SET tags = ?1 WHERE id = ?2");
      st->bind(1, c.stored).bind(2, n->id);
      return st->run();
    });
    auto got = note_get(store, n->id);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->tags, c.expected) << c.stored;
  }
}

TEST_F(NotesTest, UpdateWritesFieldsAndRechunks) {
  auto n = note_create(store, "Old", "first body", std::nullopt);
  auto t = note_update(store, n->id, std::string("New"), std::nullopt);
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->title, "New");
  EXPECT_EQ(t->content, "first body");
  // Searching for the new title shows that the full-text index follows an update of the title,
  // although the chunks do not.
  ASSERT_TRUE(note_search(store, "new")->size() == 1);
  // Title only: the chunks keep their text and title.
  EXPECT_EQ(text("SELECT title FROM content_chunks WHERE source_id = '" + n->id + "'"), "Old");

  // The call gives no title, so the new chunk has an empty one even though the note is still
  // called "New".
  auto c = note_update(store, n->id, std::nullopt, std::string("second body"));
  ASSERT_TRUE(c);
  EXPECT_EQ(text("SELECT content FROM content_chunks WHERE source_id = '" + n->id + "'"), "second body");
  EXPECT_EQ(text("SELECT title FROM content_chunks WHERE source_id = '" + n->id + "'"), "");

  // An update without fields succeeds and returns the note, with the stamp of the last real write.
  auto same = note_update(store, n->id, std::nullopt, std::nullopt);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->updated_at, c->updated_at);

  // A blank body leaves no passages of the old one behind.
  ASSERT_TRUE(note_update(store, n->id, std::nullopt, std::string("  \n ")));
  EXPECT_EQ(chunks_of(n->id), 0);
}

TEST_F(NotesTest, UpdateOfUnknownIdWritesNothing) {
  auto r = note_update(store, "ghost", std::string("t"), std::string("body text"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Query returned no rows");
  // Both fields were given, so a chunk would be found here if the body had been handled before the
  // id was checked.
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks"), 0);
}

TEST_F(NotesTest, FailedUpdateLeavesTheNoteAsItWas) {
  auto n = note_create(store, "Keep", "kept body", std::nullopt);
  // Refuses the write of the body only. The title is written first and goes through, so finding
  // "Keep" afterwards proves that it was rolled back and not just never tried.
  sql("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF content ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto r = note_update(store, n->id, std::string("Changed"), std::string("new body"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "refused");
  auto got = note_get(store, n->id);
  EXPECT_EQ(got->title, "Keep");
  EXPECT_EQ(got->updated_at, n->updated_at);
}

TEST_F(NotesTest, DeleteTakesTheChunksAlong) {
  auto n = note_create(store, "t", "searchable passage", std::nullopt);
  // The second note has the same title and must keep its chunk, which catches a delete that
  // reaches too far.
  auto other = note_create(store, "t", "other passage", std::nullopt);
  ASSERT_TRUE(note_delete(store, n->id));
  EXPECT_EQ(chunks_of(n->id), 0);
  EXPECT_EQ(chunks_of(other->id), 1);
  EXPECT_TRUE(chunk_search(store, "searchable", 5)->empty());
  // An id that never had a note is not an error for a delete, unlike for an update or a pin.
  EXPECT_TRUE(note_delete(store, "never-existed"));
}

TEST_F(NotesTest, PinToggleAndScope) {
  auto n = note_create(store, "t", "c", std::nullopt);
  // Compared with a bool because the Result's own truth value says only that the call succeeded,
  // which is also the case when the new flag is false.
  EXPECT_EQ(note_toggle_pin(store, n->id), true);
  EXPECT_EQ(note_toggle_pin(store, n->id), false);
  EXPECT_EQ(note_get(store, n->id)->updated_at, n->updated_at);
  EXPECT_EQ(note_toggle_pin(store, "nope").error(), "Query returned no rows");

  make_scope("p");
  auto moved = note_set_scope(store, n->id, std::string("p"));
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->scope_id, "p");
  EXPECT_EQ(note_set_scope(store, n->id, std::string("zz")).error(), "FOREIGN KEY constraint failed");
  // Clearing the scope breaks no foreign key, so the error can come only from the lookup of the
  // note.
  EXPECT_EQ(note_set_scope(store, "nope", std::nullopt).error(), "Query returned no rows");
  auto cleared = note_set_scope(store, n->id, std::nullopt);
  EXPECT_FALSE(cleared->scope_id);
}

TEST_F(NotesTest, ListOrderScopeLimitAndPreview) {
  make_scope("p");
  make_scope("q");
  // Each row tests one rule. The pinned note is the oldest and must still come first; in-q is the
  // newest of the rest, so it leads them without a scope and disappears when p is asked for. The
  // notes without a scope stay in both lists.
  sql(R"(INSERT INTO notes(id, title, content, pinned, scope_id, updated_at) VALUES
    ('old-pinned', 'a', 'x', 1, NULL, '2024-01-01T00:00:00+00:00'),
    ('new', 'b', 'x', 0, NULL, '2025-01-01T00:00:00+00:00'),
    ('in-p', 'c', 'x', 0, 'p', '2024-06-01T00:00:00+00:00'),
    ('in-q', 'd', 'x', 0, 'q', '2025-06-01T00:00:00+00:00'))");
  auto ids = [](const Result<std::vector<NoteSummary>>& r) {
    std::vector<std::string> out;
    for (auto& s : *r) out.push_back(s.id);
    return out;
  };
  EXPECT_EQ(ids(note_list(store, 100, std::nullopt)),
            (std::vector<std::string>{"old-pinned", "in-q", "new", "in-p"}));
  EXPECT_EQ(ids(note_list(store, 100, std::string("p"))), (std::vector<std::string>{"old-pinned", "new", "in-p"}));
  EXPECT_EQ(ids(note_list(store, 2, std::nullopt)).size(), 2u);
  // A limit of zero means no notes, not an unlimited list.
  EXPECT_TRUE(note_list(store, 0, std::nullopt)->empty());

  std::string accents;
  // The two bytes are one accented letter in UTF-8, so the text has 300 characters in 600 bytes.
  for (int i = 0; i < 300; ++i) accents += "\xc3\xa9";
  struct Case {
    std::string body, preview;
  };
  // The accented body must be cut at 120 characters, which is 240 bytes; a cut at 120 bytes would
  // keep just 60 letters. The last case shows that blanks at the ends are not trimmed.
  const Case cases[] = {{std::string(300, 'a'), std::string(120, 'a')},
                        {"short", "short"},
                        {accents, accents.substr(0, 240)},
                        {"  padded  ", "  padded  "}};
  for (const auto& c : cases) {
    // Empties the table so that the first entry of the list is the note made in this round.
    sql("DELETE FROM notes");
    ASSERT_TRUE(note_create(store, "t", c.body, std::nullopt));
    EXPECT_EQ((*note_list(store, 10, std::nullopt))[0].preview, c.preview);
  }
}

TEST_F(NotesTest, SearchFoldsCaseAndReportsSyntaxErrors) {
  ASSERT_TRUE(note_create(store, "Quarterly", "numbers", std::nullopt));
  ASSERT_TRUE(note_create(store, "Café notes", "numbers numbers numbers", std::nullopt));
  // The word occurs only in a title and in another case, so this covers both the title column and
  // case folding.
  auto title_only = note_search(store, "QUARTERLY");
  ASSERT_TRUE(title_only) << title_only.error();
  EXPECT_EQ(title_only->size(), 1u);
  // The index ignores diacritics: "cafe" finds "Café".
  auto diacritics = note_search(store, "cafe");
  ASSERT_TRUE(diacritics);
  EXPECT_EQ(diacritics->size(), 1u);
  // Both notes contain the word, but the second has it three times in its body and ranks above the
  // one that has it once.
  auto ranked = note_search(store, "numbers");
  ASSERT_EQ(ranked->size(), 2u);
  EXPECT_EQ((*ranked)[0].title, "Café notes");
  // The quote opens a phrase that never ends, and the message of FTS5 has to reach the caller
  // unchanged.
  auto bad = note_search(store, "\"unbalanced");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "unterminated string");
}

}  // namespace
}  // namespace lumra::store
