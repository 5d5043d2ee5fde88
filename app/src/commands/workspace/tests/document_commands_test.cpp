// Document commands through the dispatcher on a temporary library.
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

// Unlike the conversation keys, these are expected in declared order and not sorted, so adding or
// moving a field in the answer means changing this list too.
const std::vector<std::string> kDocumentKeys = {"id",       "title", "doc_type",  "status",    "content",
                                                "scope_id", "tags",  "metadata", "created_at", "updated_at"};
// A summary leaves out the content and gives its size in bytes instead.
const std::vector<std::string> kDocumentSummaryKeys = {"id",       "title",     "doc_type", "status",
                                               "size_bytes", "scope_id", "updated_at"};

// Pins the defaults of a new document: draft status, empty content, no project, no tags and empty
// metadata.
TEST_F(Workspace, CreateDocumentAnswersTheNewDraftInDeclaredOrder) {
  std::string text = ok("create_document", R"({"title":"Plan","docType":"report"})");
  EXPECT_EQ(keys_in_order(text), kDocumentKeys);
  json doc = json::parse(text);
  EXPECT_EQ(doc["title"], "Plan");
  EXPECT_EQ(doc["doc_type"], "report");
  EXPECT_EQ(doc["status"], "draft");
  EXPECT_EQ(doc["content"], "");
  EXPECT_TRUE(doc["scope_id"].is_null());
  EXPECT_EQ(doc["tags"], json::array());
  EXPECT_EQ(doc["metadata"], json::object());
  // A new document has equal stamps, so a later difference shows that it was changed.
  EXPECT_EQ(doc["created_at"], doc["updated_at"]);
  // 36 characters is the length of a UUID written with its hyphens.
  EXPECT_EQ(doc["id"].get<std::string>().size(), 36u);
  // The answer to the create must equal what a fresh read returns, so a caller need not load the
  // document again.
  EXPECT_EQ(value("get_document", R"({"id":)" + q(doc["id"]) + "}"), doc);
}

TEST_F(Workspace, CreateDocumentWithAnUnknownProjectStoresNothing) {
  std::string e = error("create_document", R"({"title":"t","docType":"d","scopeId":"no-such-project"})");
  EXPECT_NE(e.find("FOREIGN KEY"), std::string::npos) << e;
  // The refused create must leave no row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
}

TEST_F(Workspace, UpdateDocumentWritesOnlyTheGivenFields) {
  json doc = value("create_document", R"({"title":"Old","docType":"d","content":"first body"})");
  const std::string id = doc["id"];
  // Only the id: nothing written, updated_at kept.
  EXPECT_EQ(value("update_document", R"({"id":)" + q(id) + "}"), doc);
  // metadata is not an argument of this command and is ignored.
  json changed = value("update_document",
                       R"({"id":)" + q(id) + R"(,"status":"final","title":null,"metadata":{"x":1}})");
  EXPECT_EQ(changed["status"], "final");
  // A null title counts as not given, so the old title stays.
  EXPECT_EQ(changed["title"], "Old");
  EXPECT_EQ(changed["content"], "first body");
  EXPECT_EQ(changed["metadata"], json::object());
  // Checks only that the stamp does not go backwards.
  EXPECT_GE(changed["updated_at"].get<std::string>(), doc["updated_at"].get<std::string>());
  EXPECT_EQ(value("get_document", R"({"id":)" + q(id) + "}"), changed);
}

// Chunks follow the content alone: changing the title or status must keep them, and new content
// must replace them.
TEST_F(Workspace, NewContentReplacesTheRetrievalChunks) {
  json doc = value("create_document", R"({"title":"T","docType":"d","content":"alpha words here"})");
  const std::string id = doc["id"];
  auto chunks_with = [&](const std::string& word) {
    return count("SELECT COUNT(*) FROM content_chunks WHERE source_id = '" + id + "' AND content LIKE '%" + word +
                 "%'");
  };
  // Makes sure there are chunks to begin with; otherwise the later count of 0 would prove nothing.
  ASSERT_GT(chunks_with("alpha"), 0);
  ok("update_document", R"({"id":)" + q(id) + R"(,"title":"New title","status":"x"})");
  EXPECT_GT(chunks_with("alpha"), 0);
  ok("update_document", R"({"id":)" + q(id) + R"(,"content":"beta words instead"})");
  // The old word must be gone, which shows that the new chunks replaced the old ones and were not
  // added beside them.
  EXPECT_EQ(chunks_with("alpha"), 0);
  EXPECT_GT(chunks_with("beta"), 0);
}

// The three commands treat an unknown id differently: update explains how to find the right id,
// get passes on the database's message, and delete answers null as if it had succeeded.
TEST_F(Workspace, UnknownDocumentIds) {
  EXPECT_EQ(error("update_document", R"({"id":"nope","title":"x"})"),
            "document 'nope' does not exist \u2014 look up the real document_id with list_documents before editing");
  EXPECT_EQ(error("get_document", R"({"id":"nope"})"), "Query returned no rows");
  EXPECT_EQ(ok("delete_document", R"({"id":"nope"})"), "null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
}

TEST_F(Workspace, GetDocumentsListsSummariesNewestFirstFilteredByProject) {
  EXPECT_EQ(ok("get_documents"), "[]");
  json project = value("create_project", R"({"name":"P","description":"","domain":""})");
  const std::string pid = project["id"];
  // Inside a raw string the escape reaches the JSON parser as written and becomes one character of
  // two UTF-8 bytes. The five characters therefore take 1 + 2 + 1 + 1 + 1 = 6 bytes, the
  // size_bytes expected below.
  json loose = value("create_document", R"({"title":"loose","docType":"d","content":"h\u00e9llo"})");
  json owned = value("create_document", R"({"title":"owned","docType":"d","scopeId":)" + q(pid) + "}");
  // Make the order independent of the clock's resolution.
  sql("UPDATE documents SET updated_at = '2030-01-01T00:00:00+00:00' WHERE id = '" +
      owned["id"].get<std::string>() + "'");

  // A null project lists the documents of every project as well as those without one.
  std::string all = ok("get_documents", R"({"scopeId":null})");
  json list = json::parse(all);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(keys_in_order(nlohmann::ordered_json::parse(all)[0].dump()), kDocumentSummaryKeys);
  EXPECT_EQ(list[0]["title"], "owned");
  EXPECT_EQ(list[1]["title"], "loose");
  EXPECT_EQ(list[1]["size_bytes"], 6);  // bytes, not characters
  EXPECT_EQ(list[0]["scope_id"], pid);

  json scoped = value("get_documents", R"({"scopeId":)" + q(pid) + "}");
  ASSERT_EQ(scoped.size(), 1u);
  EXPECT_EQ(scoped[0]["id"], owned["id"]);
  // Listing an unknown project gives an empty list, while creating a document in one is refused.
  EXPECT_EQ(ok("get_documents", R"({"scopeId":"unknown"})"), "[]");
}

TEST_F(Workspace, DeleteDocumentRemovesItAndItsChunks) {
  json doc = value("create_document", R"({"title":"T","docType":"d","content":"gamma text"})");
  const std::string id = doc["id"];
  // Confirms that the content was chunked, so that the count of 0 after the delete means
  // something.
  ASSERT_GT(count("SELECT COUNT(*) FROM content_chunks WHERE source_id = '" + id + "'"), 0);
  EXPECT_EQ(ok("delete_document", R"({"id":)" + q(id) + "}"), "null");
  EXPECT_EQ(error("get_document", R"({"id":)" + q(id) + "}"), "Query returned no rows");
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks WHERE source_id = '" + id + "'"), 0);
}

}  // namespace
}  // namespace lumra::workspace::testing
