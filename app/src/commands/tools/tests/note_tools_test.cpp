// The note tool with its tags, and the library search over passages,
// documents and notes.
#include "chunks/text_chunks.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// Runs the note and search tools against a store and checks both the reply text and the rows
// behind it. Notes are made through the tool, then their tags and project are read back from the
// store. Search goes through passages first and turns to whole documents and notes when no passage
// matches. Some tests therefore insert rows with plain SQL, which leaves them without passages and
// forces that second path.
TEST_F(ToolTest, CreateNoteStoresItsStringTagsOnly) {
  sql("INSERT INTO scopes(id, name) VALUES ('p1', 'P')");
  // The call below names no project, so the note takes the chat's. The row inserted above must
  // exist, because a note's project is a foreign key; the "ghost" case below shows the failure.
  context.chat_project_id = "p1";
  auto c = call("create_note", R"({"title":"Ideas","content":"alpha","tags":["a",5,"b"]})"_json);
  ASSERT_TRUE(c.text.starts_with("Note saved: 'Ideas' (id: ")) << c.text;
  EXPECT_EQ(c.slot_tickets, 1u);
  const std::string id = id_in(c.text);
  EXPECT_EQ(text_of("SELECT tags FROM notes WHERE id = '" + id + "'"), R"(["a","b"])");
  EXPECT_EQ(store::note_get(store(), id)->scope_id, "p1");
  // Missing or wrongly typed tags: no tag statement, the stored "[]" stays.
  for (const char* args : {R"({"title":"x"})", R"({"title":"x","tags":"a,b"})", R"({"title":"x","tags":[1]})"}) {
    const std::string made = run("create_note", args);
    EXPECT_EQ(text_of("SELECT tags FROM notes WHERE id = '" + id_in(made) + "'"), "[]") << args;
  }
  // A failed save is still reported as text, but with another opening than "Note saved:", so the
  // two outcomes can be told apart.
  EXPECT_EQ(run("create_note", R"({"title":"Lost","scope_id":"ghost"})"),
            "Created note 'Lost' (save error: FOREIGN KEY constraint failed)");
}

TEST_F(ToolTest, SearchLibraryShowsOnePassagePerSource) {
  std::string body;
  // Each paragraph is 441 characters and contains the query word, so a document of 8 has 3528
  // characters and many places to match. The result must still list each document once.
  for (int i = 0; i < 8; ++i) body += "budget paragraph " + std::to_string(i) + " " + std::string(420, 'x') + "\n\n";
  auto first = doc("Budget A", body);
  auto second = doc("Budget B", body);
  auto c = call("search_library", R"({"query":"budget"})"_json);
  EXPECT_EQ(c.slot_tickets, 1u);
  ASSERT_TRUE(c.text.starts_with("📚 Found 2 relevant content section(s):\n  1. [DOCUMENT:")) << c.text;
  EXPECT_NE(c.text.find("\n  2. [DOCUMENT:"), std::string::npos);
  EXPECT_EQ(c.text.find("\n  3. "), std::string::npos);
  // The same search is run directly on the store, so the expected title, chunk number and excerpt
  // come from its best hit and do not depend on how the text was cut.
  auto chunks = store::chunk_search(store(), "budget", 8).value();
  const auto& top = chunks.front();
  const std::string excerpt = top.content.substr(0, 300);
  EXPECT_NE(c.text.find("] " + top.title + " (chunk " + std::to_string(top.chunk_index) + ")\n    " + excerpt + "\n"),
            std::string::npos)
      << c.text;
  (void)first, (void)second;
}

TEST_F(ToolTest, SearchLibraryFallsBackToDocumentsThenNotes) {
  // Rows without chunks: only the whole-text indexes find them.
  sql("INSERT INTO notes(id, title, content, updated_at) VALUES ('n1', 'Lunch', 'pasta plans for friday', 't')");
  // The notes section brings its own leading line break, which stays even when no documents
  // section comes before it.
  EXPECT_EQ(run("search_library", R"({"query":"pasta"})"),
            "\n📝 Notes (1):\n  - [NOTE:n1] Lunch\n    Snippet: pasta plans for friday\n");
  sql("INSERT INTO documents(id, title, doc_type, content, updated_at) VALUES ('d1', 'Menu', 'memo', 'pasta menu', 'u')");
  EXPECT_EQ(run("search_library", R"({"query":"pasta"})"),
            "📄 Documents (1):\n  - [DOC:d1] Menu [memo]\n    Snippet: pasta menu\n"
            "\n📝 Notes (1):\n  - [NOTE:n1] Lunch\n    Snippet: pasta plans for friday\n");
  EXPECT_EQ(run("search_library", R"({"query":"nothing-here"})"),
            "No documents or notes found matching 'nothing-here'. Try different search terms or be more specific.");
  // A missing query is treated as an empty one and reported as no match, not as an error.
  EXPECT_EQ(run("search_library"), "No documents or notes found matching ''. Try different search terms or be more specific.");
}

// Punctuation is text, not full-text syntax: these used to fail in the
// engine and read as "nothing found".
TEST_F(ToolTest, SearchLibraryFindsWordsWithPunctuation) {
  // The doubled quote is SQL's way to write one apostrophe; the stored text reads "what's".
  sql("INSERT INTO notes(id, title, content, updated_at) VALUES ('n1', 'Q', 'what''s in the Q3-report: margins', 't')");
  for (const char* query : {"what's", "Q3-report:", "\"margins", "report?", "margins."}) {
    const std::string text = run("search_library", json{{"query", query}});
    EXPECT_TRUE(text.starts_with("\n📝 Notes (1):\n  - [NOTE:n1] Q\n")) << query << ": " << text;
  }
  // The excerpt centres on the words as typed, not on their quoted form.
  std::string long_body = std::string(500, 'a') + " target word";
  sql("INSERT INTO documents(id, title, doc_type, content, updated_at) VALUES ('d1', 'Long', 'memo', '" + long_body + "', 'u')");
  const std::string text = run("search_library", R"({"query":"target"})");
  // "target" begins at 501, after 500 letters and a space. The excerpt starts 60 characters
  // earlier, at 441, and runs to the end of the text; the leading dots mark the cut.
  EXPECT_NE(text.find("Snippet: ..." + long_body.substr(long_body.find("target") - 60)), std::string::npos) << text;
}

}  // namespace
}  // namespace lumra::tools::testing
