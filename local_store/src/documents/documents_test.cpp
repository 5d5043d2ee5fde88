/*
 * Runs the document functions against a temporary store and checks two things side by side: what a
 * call returns, and what raw SQL then finds in the documents and content_chunks tables. The
 * fixture's sql helper also plants states by hand, such as columns holding bad JSON, rows with
 * fixed dates, or a trigger that refuses a write. Several tests follow the chunks closely, since
 * the searchable passages must change, stay or vanish together with the document they came from.
 */
#include <gtest/gtest.h>

#include "chunks/chunks.h"
#include "documents/documents.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class DocumentsTest : public testing::TempStore {
 protected:
  // Filters on source_type as well as the id, because content_chunks also holds the passages of
  // notes.
  std::int64_t chunks_of(const std::string& id) {
    return count("SELECT COUNT(*) FROM content_chunks WHERE source_type = 'document' AND source_id = '" + id + "'");
  }
};

TEST_F(DocumentsTest, CreateGetAndJsonForm) {
  auto d = doc_create(store, "Report", "report", "<p>quarterly numbers</p>", std::nullopt);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->status, "draft");
  auto got = doc_get(store, d->id);
  ASSERT_TRUE(got) << got.error();
  // Comparing the serialised forms covers each field of the JSON at once, the two timestamps
  // included, so the record returned by the create must match what a fresh read finds.
  EXPECT_EQ(to_json(*got).dump(), to_json(*d).dump());
  auto form = to_json(*got);
  std::string keys;
  // Joining the keys in iteration order makes the check fail on a moved key as well as on a
  // missing or added one.
  for (auto& [k, v] : form.items()) keys += k + ",";
  EXPECT_EQ(keys, "id,title,doc_type,status,content,scope_id,tags,metadata,created_at,updated_at,");
  EXPECT_EQ(form["metadata"].dump(), "{}");
  EXPECT_EQ(chunks_of(d->id), 1);
  EXPECT_EQ(doc_get(store, "nope").error(), "Query returned no rows");
  // A scope id has to name a row in scopes. This store has none, so the insert is refused by the
  // database itself.
  EXPECT_EQ(doc_create(store, "t", "text", "c", std::string("no-project")).error(), "FOREIGN KEY constraint failed");
}

TEST_F(DocumentsTest, BadJsonColumnsReadAsEmpty) {
  auto d = doc_create(store, "t", "text", "c", std::nullopt);
  // The two columns are bad in different ways: metadata is not JSON at all, while tags is valid
  // JSON of the wrong kind, an object where a list belongs. Neither may make the document
  // unreadable.
  sql("UPDATE documents SET metadata = 'not json', tags = '{\"a\":1}' WHERE id = '" + d->id + "'");
  auto got = doc_get(store, d->id);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->metadata, nlohmann::json::object());
  EXPECT_TRUE(got->tags.empty());
  EXPECT_EQ(got->title, "t");
  sql("UPDATE documents SET metadata = '{\"z\":1,\"a\":{\"y\":2,\"b\":3}}' WHERE id = '" + d->id + "'");
  // Keys come out sorted at both levels: z, a is read back as a, z and the inner y, b as b, y. The
  // order in the stored text is not kept.
  EXPECT_EQ(to_json(*doc_get(store, d->id))["metadata"].dump(), R"({"a":{"b":3,"y":2},"z":1})");
}

TEST_F(DocumentsTest, UpdateChecksExistenceFirst) {
  // Title and body are both given, so a missing existence check would leave chunks for an id that
  // has no document. The zero count below rules that out.
  auto r = doc_update(store, "ghost-id", std::string("t"), std::string("body"), std::nullopt);
  ASSERT_FALSE(r);
  // The three escaped bytes are the UTF-8 form of an em dash.
  EXPECT_EQ(r.error(),
            "document 'ghost-id' does not exist \xe2\x80\x94 look up the real document_id with list_documents "
            "before editing");
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks"), 0);
}

TEST_F(DocumentsTest, UpdateFieldsAndChunks) {
  auto d = doc_create(store, "Old", "text", "first body", std::nullopt);
  // A change of status alone must not touch the chunks, so the text and title written at creation
  // are still there.
  auto s = doc_update(store, d->id, std::nullopt, std::nullopt, std::string("final"));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->status, "final");
  EXPECT_EQ(text("SELECT content FROM content_chunks WHERE source_id = '" + d->id + "'"), "first body");
  EXPECT_EQ(text("SELECT title FROM content_chunks WHERE source_id = '" + d->id + "'"), "Old");

  // With a body but no title in the call, the chunks are rewritten under an empty title; the
  // document's own "Old" is not looked up for them.
  auto c = doc_update(store, d->id, std::nullopt, std::string("second body"), std::nullopt);
  ASSERT_TRUE(c);
  EXPECT_EQ(text("SELECT content FROM content_chunks WHERE source_id = '" + d->id + "'"), "second body");
  EXPECT_EQ(text("SELECT title FROM content_chunks WHERE source_id = '" + d->id + "'"), "");

  auto all = doc_update(store, d->id, std::string("New"), std::string("third"), std::string("draft"));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->title, "New");
  EXPECT_EQ(text("SELECT title FROM content_chunks WHERE source_id = '" + d->id + "'"), "New");

  // With no field given nothing is written, so the stamp of the previous update stands.
  auto none = doc_update(store, d->id, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(none->updated_at, all->updated_at);

  // A body of blanks yields no passages, and those of "third" must go too.
  ASSERT_TRUE(doc_update(store, d->id, std::nullopt, std::string(" \n"), std::nullopt));
  EXPECT_EQ(chunks_of(d->id), 0);
}

TEST_F(DocumentsTest, FailedUpdateLeavesTheDocumentAsItWas) {
  auto d = doc_create(store, "Keep", "text", "kept body", std::nullopt);
  // The trigger stops just the status write, so a title or body written earlier in the same call
  // has to be rolled back. A TEMP trigger is seen only by the connection that made it, which means
  // the helper and the store must share one.
  sql("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF status ON documents BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto r = doc_update(store, d->id, std::string("Changed"), std::string("new body"), std::string("final"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "refused");
  auto got = doc_get(store, d->id);
  EXPECT_EQ(got->title, "Keep");
  EXPECT_EQ(got->content, "kept body");
  EXPECT_EQ(text("SELECT content FROM content_chunks WHERE source_id = '" + d->id + "'"), "kept body");
}

TEST_F(DocumentsTest, DeleteTakesTheChunksAlong) {
  auto d = doc_create(store, "t", "text", "searchable passage", std::nullopt);
  EXPECT_EQ(doc_exists(store, d->id), true);
  ASSERT_TRUE(doc_delete(store, d->id));
  EXPECT_EQ(doc_exists(store, d->id), false);
  EXPECT_EQ(chunks_of(d->id), 0);
  // Looks through search as well as the table, so a passage left behind in the search index would
  // show up here.
  EXPECT_TRUE(chunk_search(store, "searchable", 5)->empty());
  EXPECT_TRUE(doc_delete(store, d->id));
}

TEST_F(DocumentsTest, ListSizesOrderAndScope) {
  sql("INSERT INTO scopes(id, name) VALUES ('p', 'P')");
  // The rows go in as a, b, c but sort by date as b, c, a, so insertion order cannot pass for the
  // right one. char(233) is one character and two bytes in UTF-8, which makes the first body 1 + 2
  // + 3 = 6 bytes where a character count would give 5.
  sql(R"(INSERT INTO documents(id, title, content, scope_id, updated_at) VALUES
    ('a', 'A', 'h' || char(233) || 'llo', NULL, '2024-01-01'),
    ('b', 'B', '', 'p', '2025-01-01'),
    ('c', 'C', 'abc', 'p', '2024-06-01'))");
  auto all = doc_list(store, std::nullopt);
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].id, "b");
  EXPECT_EQ((*all)[2].id, "a");
  EXPECT_EQ((*all)[2].size_bytes, 6u);
  EXPECT_EQ((*all)[0].size_bytes, 0u);
  // With a scope given, document a, which has none, is left out.
  auto in_p = doc_list(store, std::string("p"));
  ASSERT_EQ(in_p->size(), 2u);
  EXPECT_EQ((*in_p)[1].id, "c");
  std::string keys;
  auto form = to_json((*in_p)[1]);
  for (auto& [k, v] : form.items()) keys += k + ",";
  // The list form carries size_bytes in place of the content.
  EXPECT_EQ(keys, "id,title,doc_type,status,size_bytes,scope_id,updated_at,");
  EXPECT_EQ(form["size_bytes"], 3);
}

}  // namespace
}  // namespace lumra::store
