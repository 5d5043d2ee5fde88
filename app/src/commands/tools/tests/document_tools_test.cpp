// The document tools: main paths, the open document, conversions, the
// listings and their cuts, and the doc-updated event.
#include "content/lexical.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// Format 1 is rendered as a strong element, and the bare ampersand shows that rendering escapes
// it: AppendToEditorJsonStoresHtml expects both in the stored HTML.
const char* kEditorJson =
    R"({"root":{"type":"root","children":[{"type":"paragraph","children":[{"type":"text","text":"Old & gold","format":1}]}]}})";

TEST_F(ToolTest, CreateDocumentConvertsByFormatAndKeepsTheTitleArgument) {
  // The markdown has its own heading, Goals, yet the document is named by the title argument,
  // Plan. The empty scope_id counts as no project and is stored as null; an unknown id would break
  // the foreign key, as ghost does in the next test.
  auto c = call("create_document", R"({"title":"Plan","content":"# Goals\n\n- one","format":"markdown","scope_id":""})"_json);
  ASSERT_TRUE(c.text.starts_with("Document created: 'Plan' (id: ")) << c.text;
  EXPECT_EQ(c.slot_tickets, 1u);
  auto stored = store::doc_get(store(), id_in(c.text)).value();
  EXPECT_EQ(stored.content, "<h1>Goals</h1>\n<ul>\n<li>one</li>\n</ul>\n");
  EXPECT_EQ(stored.doc_type, "document");
  EXPECT_EQ(stored.scope_id, std::nullopt);
  // HTML is kept byte for byte, white space around it included.
  auto html = run("create_document", R"({"content":"  <h1>T</h1>  "})");
  EXPECT_EQ(content_of(id_in(html)), "  <h1>T</h1>  ");
  // A numeric title is no title: the default applies.
  EXPECT_TRUE(run("create_document", R"({"title":42})").starts_with("Document created: 'Untitled' (id: "));
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ToolTest, CreateDocumentTakesTheChatProjectAndReportsASaveError) {
  sql("INSERT INTO scopes(id, name) VALUES ('p1', 'P')");
  context.chat_project_id = "p1";
  auto made = run("create_document", R"({"title":"In project"})");
  EXPECT_EQ(store::doc_get(store(), id_in(made))->scope_id, "p1");
  // A scope_id in the arguments wins over the chat's project, p1 here, so the unknown id reaches
  // the store and the insert fails. The answer does not begin with Error, so its opening words do
  // not give the failure away.
  EXPECT_EQ(run("create_document", R"({"title":"X","scope_id":"ghost"})"),
            "Created document 'X' (save error: FOREIGN KEY constraint failed)");
}

TEST_F(ToolTest, CreateDocumentWritesIntoTheOpenDocument) {
  auto open = doc("Draft", "<p>old</p>");
  context.open_document_id = open.id;
  struct Case {
    const char* args;
    const char* title_after;
  };
  // The cases share one document, so their order counts: a missing title, the default Untitled and
  // an empty title each leave Draft in place, and the one real title comes last because it renames
  // the document. With no format given, the plain word new still goes through the conversion and
  // gains a paragraph and a final newline.
  for (const Case& c : {Case{R"({"content":"new"})", "Draft"}, Case{R"({"title":"Untitled","content":"new"})", "Draft"},
                        Case{R"({"title":"","content":"new"})", "Draft"}, Case{R"({"title":"Final","content":"new"})", "Final"}}) {
    auto result = call("create_document", json::parse(c.args));
    EXPECT_EQ(result.text, "Document updated: '" + std::string(c.title_after) + "' (id: " + open.id + ")");
    EXPECT_EQ(result.slot_tickets, 1u);
    EXPECT_EQ(content_of(open.id), "<p>new</p>\n");
    // take_events also empties the list, so each round counts its own event alone; otherwise the
    // second round would find two.
    auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "doc-updated");
    EXPECT_EQ(events[0].payload, R"({"doc_id":")" + open.id + R"("})");
    EXPECT_TRUE(events[0].slot_held);
  }
  EXPECT_EQ(store::doc_list(store(), std::nullopt)->size(), 1u);
  // An open document that is not in the store is an error. The tool does not fall back to creating
  // one, and no event goes out.
  context.open_document_id = "gone";
  EXPECT_EQ(run("create_document", R"({"content":"x"})"),
            "Error updating document: document 'gone' does not exist — look up the real document_id with "
            "list_documents before editing");
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ToolTest, EditDocumentUpdatesGivenFieldsAndFallsBackToTheOpenDocument) {
  auto d = doc("Report", "<p>a</p>");
  EXPECT_EQ(run("edit_document", json{{"document_id", d.id}, {"status", "final"}}),
            "Document updated: 'Report' (id: " + d.id + ")");
  auto after = store::doc_get(store(), d.id).value();
  EXPECT_EQ(after.status, "final");
  EXPECT_EQ(after.content, "<p>a</p>");
  context.open_document_id = d.id;
  EXPECT_EQ(run("edit_document", R"({"title":"Renamed","content":"**b**"})"), "Document updated: 'Renamed' (id: " + d.id + ")");
  EXPECT_EQ(content_of(d.id), "<p><strong>b</strong></p>\n");
  EXPECT_EQ(take_events().size(), 2u);
  // Cleared so that the failure below comes from the id nope alone, with no open document that
  // could stand in for it.
  context.open_document_id.reset();
  EXPECT_EQ(run("edit_document", R"({"document_id":"nope","title":"x"})"),
            "Error updating document: document 'nope' does not exist — look up the real document_id with "
            "list_documents before editing");
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ToolTest, AppendJoinsConvertedMarkdownInOneHold) {
  auto d = doc("Notes", "<p>first</p>");
  auto c = call("append_to_document", json{{"document_id", d.id}, {"content", "*second*"}});
  EXPECT_EQ(c.text, "Content appended to 'Notes' (id: " + d.id + ")");
  EXPECT_EQ(c.slot_tickets, 1u);
  // The converted markdown loses its final newline before it is joined on after a blank line;
  // create_document, by contrast, stores that newline.
  EXPECT_EQ(content_of(d.id), "<p>first</p>\n\n<p><em>second</em></p>");
  EXPECT_EQ(run("append_to_document", json{{"document_id", d.id}, {"content", "top"}, {"position", "beginning"},
                                            {"new_page", true}}),
            "New page appended to 'Notes' (id: " + d.id + ")");
  // At the beginning the order is new text, page break, old text, with single newlines between
  // them, so the break parts the new page from what was there.
  EXPECT_EQ(content_of(d.id), "<p>top</p>\n<hr data-lumra-page-break>\n<p>first</p>\n\n<p><em>second</em></p>");
  // "Beginning" is not "beginning"; new_page must be a JSON boolean.
  run("append_to_document", json{{"document_id", d.id}, {"content", "end"}, {"position", "Beginning"}, {"new_page", "true"}});
  // Both odd values fall back to the defaults: the text goes to the end, with a blank line and no
  // page break before it.
  EXPECT_TRUE(content_of(d.id).ends_with("</p>\n\n<p>end</p>"));
  auto events = take_events();
  ASSERT_EQ(events.size(), 3u);
  for (const auto& e : events) EXPECT_TRUE(e.slot_held);
  EXPECT_TRUE(run("append_to_document", R"({"document_id":"nope","content":"x"})").starts_with("Error: document not found — "));
}

// Stored editor JSON is rendered to HTML first: the document never ends up
// as JSON with HTML glued to it.
TEST_F(ToolTest, AppendToEditorJsonStoresHtml) {
  auto d = doc("Editor", kEditorJson);
  context.open_document_id = d.id;
  EXPECT_EQ(run("append_to_document", R"({"content":"more"})"), "Content appended to 'Editor' (id: " + d.id + ")");
  const std::string after = content_of(d.id);
  EXPECT_EQ(after, "<p><strong>Old &amp; gold</strong></p>\n\n<p>more</p>");
  EXPECT_FALSE(content::is_lexical_json(after));
}

TEST_F(ToolTest, DeleteDocument) {
  auto d = doc("Gone");
  EXPECT_EQ(run("delete_document", json{{"document_id", d.id}}), "Document deleted (id: " + d.id + ")");
  EXPECT_FALSE(store::doc_get(store(), d.id));
  // An id that never existed gets the same text as a real delete. The succeeded flag tells them
  // apart, as FailuresAreFlaggedWhateverTheirTextSays in executor_test.cpp checks.
  EXPECT_EQ(run("delete_document", R"({"document_id":"never"})"), "Document deleted (id: never)");
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ToolTest, ReadDocumentShowsTheHeaderAndCutsAtTenThousandCharacters) {
  auto small = doc("It's", "<p>ü</p>");
  EXPECT_EQ(run("read_document", json{{"document_id", small.id}}),
            "Document: 'It's'\nType: document | Status: draft\nUpdated: " + small.updated_at + "\n---\n<p>ü</p>");
  // One body right at the limit and one a single character over it. The letter takes two bytes in
  // UTF-8, so 10000 characters are 20000 bytes; a cut that counted bytes would keep only 5000
  // letters and fail the find below.
  for (std::size_t chars : {10000u, 10001u}) {
    std::string body;
    for (std::size_t i = 0; i < chars; ++i) body += "é";
    auto d = doc("Long", body);
    const std::string text = run("read_document", json{{"document_id", d.id}});
    const bool cut = chars > 10000;
    EXPECT_EQ(text.ends_with("…\n[Truncated — showing first 10000 characters]"), cut) << chars;
    EXPECT_EQ(text.find(body.substr(0, 20000)) != std::string::npos, true);
  }
}

TEST_F(ToolTest, ReadDocumentWithAWrongIdListsWhatExists) {
  // With an empty library there is nothing to offer, so the answer is the plain not-found text;
  // the list of ids comes once documents exist.
  EXPECT_EQ(run("read_document", R"({"document_id":"nope"})"), "Error: document not found — Query returned no rows");
  std::vector<store::Document> made;
  for (int i = 0; i < 20; ++i) made.push_back(doc("Doc " + std::to_string(i)));
  const std::string text = run("read_document", R"({"document_id":"nope"})");
  // The expected order is taken from doc_list itself, so the test does not depend on how documents
  // made in quick succession are sorted.
  auto list = store::doc_list(store(), std::nullopt).value();
  std::string expected = "Error: document 'nope' does not exist (no such id). Available documents:\n";
  for (int i = 0; i < 15; ++i) expected += std::to_string(i + 1) + ". '" + list[i].title + "' (id: " + list[i].id + ")\n";
  expected += "... and 5 more\nUse one of these exact ids, or list_scopes if you meant a different project.";
  EXPECT_EQ(text, expected);
}

TEST_F(ToolTest, ReadDocumentsTakesDocumentsThenNotesAndStripsPrefixes) {
  auto d = doc("D", "<p>doc body</p>");
  auto n = store::note_create(store(), "N", "note body", std::nullopt).value();
  std::string long_body(8001, 'x');
  auto big = doc("Big", long_body);
  // The answer follows the order of the ids. The prefixes are dropped before the lookup, the
  // number 5 is skipped without a line of its own, ghost matches neither a document nor a note and
  // gets one line, and the id after it is still read.
  const std::string text =
      run("read_documents", json{{"ids", {"DOC:" + d.id, 5, "NOTE:" + n.id, "ghost", big.id}}});
  EXPECT_EQ(text, "---\nDocument: D [" + d.id + "]\nType: document\nUpdated: " + d.updated_at + "\n---\n<p>doc body</p>\n" +
                      "---\nNote: N [" + n.id + "]\nUpdated: " + n.updated_at + "\n---\nnote body\n" +
                      "Document/Note 'ghost' not found.\n" + "---\nDocument: Big [" + big.id + "]\nType: document\nUpdated: " +
                      big.updated_at + "\n---\n" + std::string(8000, 'x') + "… [truncated, 8001 total chars]\n");
}

TEST_F(ToolTest, ListDocumentsFiltersByProjectAndCutsAtFifty) {
  EXPECT_EQ(run("list_documents"), "No documents found.");
  sql("INSERT INTO scopes(id, name) VALUES ('p1', 'P')");
  context.chat_project_id = "p1";  // no fallback for listings
  auto in_project = doc("Scoped", "<p>x</p>", std::string("p1"));
  // 59 plus the scoped one make 60, of which 50 are listed and 10 are left for the closing count.
  for (int i = 0; i < 59; ++i) doc("D" + std::to_string(i));
  const std::string all = run("list_documents");
  EXPECT_TRUE(all.starts_with("Documents (60 total):\n---\n1. '")) << all.substr(0, 60);
  EXPECT_TRUE(all.ends_with(")\n... and 10 more\n"));
  EXPECT_NE(all.find("\n50. '"), std::string::npos);
  EXPECT_EQ(all.find("\n51. '"), std::string::npos);
  // A scope_id in the arguments does narrow the list; the call above, with p1 as the chat's
  // project, still counted all 60.
  EXPECT_EQ(run("list_documents", R"({"scope_id":"p1"})"),
            "Documents (1 total):\n---\n1. 'Scoped' (id: " + in_project.id + ", type: document, status: draft, updated: " +
                in_project.updated_at + ")\n");
}

}  // namespace
}  // namespace lumra::tools::testing
