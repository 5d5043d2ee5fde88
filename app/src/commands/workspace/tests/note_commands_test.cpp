// Note commands through the dispatcher on a temporary library.
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

// The tests compare this list with the key order of the raw answer text, so a key that moves,
// appears or goes missing fails them.
const std::vector<std::string> kNoteKeys = {"id",     "title",    "content",    "tags",
                                            "pinned", "scope_id", "created_at", "updated_at"};
const std::vector<std::string> kNoteSummaryKeys = {"id", "title", "preview", "pinned", "scope_id", "updated_at"};

// Only the title is given, so the other fields show their defaults: empty content, no tags, not
// pinned, no project, and one time used for both stamps.
TEST_F(Workspace, CreateNoteAnswersTheNewNoteInDeclaredOrder) {
  std::string text = ok("create_note", R"({"title":"Idea"})");
  EXPECT_EQ(keys_in_order(text), kNoteKeys);
  json note = json::parse(text);
  EXPECT_EQ(note["content"], "");
  EXPECT_EQ(note["tags"], json::array());
  EXPECT_EQ(note["pinned"], false);
  EXPECT_TRUE(note["scope_id"].is_null());
  EXPECT_EQ(note["created_at"], note["updated_at"]);

  // A scope id that matches no project is refused by the database itself, and its message reaches
  // the caller. The count of 1 is the first note, so the refused call left no row.
  std::string e = error("create_note", R"({"title":"t","scopeId":"missing-project"})");
  EXPECT_NE(e.find("FOREIGN KEY"), std::string::npos) << e;
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 1);
}

TEST_F(Workspace, UpdateNoteChangesOnlyWhatIsGiven) {
  json note = value("create_note", R"({"title":"T","content":"delta body"})");
  const std::string id = note["id"];
  // An update with nothing but the id must answer the note exactly as it was created, updated_at
  // included.
  EXPECT_EQ(value("update_note", R"({"id":)" + q(id) + "}"), note);
  json changed = value("update_note", R"({"id":)" + q(id) + R"(,"content":"epsilon body"})");
  EXPECT_EQ(changed["title"], "T");
  EXPECT_EQ(changed["content"], "epsilon body");
  // Chunks are cut from the content, so a content update has to replace them. An old chunk left
  // behind would still hold "delta", and chunks not rebuilt would lack "epsilon".
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks WHERE source_id = '" + id + "' AND content LIKE '%delta%'"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM content_chunks WHERE source_id = '" + id + "' AND content LIKE '%epsilon%'"),
            0);
}

TEST_F(Workspace, GetNoteAnswersTheWholeNoteInDeclaredOrder) {
  // Longer than the list's preview, with a character outside the BMP at the cut.
  std::string content = "<p>" + std::string(150, 'x') + "\xF0\x9F\x98\x80 tail words</p>";
  // The answers must carry the content unshortened and with its markup, unlike the preview in the
  // list.
  json note = value("create_note", R"({"title":"Long","content":)" + q(content) + "}");
  std::string text = ok("get_note", R"({"id":)" + q(note["id"]) + "}");
  EXPECT_EQ(keys_in_order(text), kNoteKeys);
  EXPECT_EQ(json::parse(text), note);
  EXPECT_EQ(json::parse(text)["content"], content);

  // Reading after the update must give the same object the update answered, so that answer has to
  // match the stored row, new updated_at included.
  json updated = value("update_note", R"({"id":)" + q(note["id"]) + R"(,"title":"Renamed"})");
  EXPECT_EQ(value("get_note", R"({"id":)" + q(note["id"]) + "}"), updated);
}

TEST_F(Workspace, GetNoteOfAnUnknownIdAnswersNullAndBadArgumentsFail) {
  // A missing note is an ordinary null answer here, not an error. An id that never existed and one
  // already deleted look the same to the caller.
  EXPECT_EQ(ok("get_note", R"({"id":"nope"})"), "null");
  json note = value("create_note", R"({"title":"Gone"})");
  EXPECT_EQ(ok("delete_note", R"({"id":)" + q(note["id"]) + "}"), "null");
  EXPECT_EQ(ok("get_note", R"({"id":)" + q(note["id"]) + "}"), "null");

  // A missing key and a value of the wrong type give different messages. Null counts as a wrong
  // type because the id is required; it is not treated as absent.
  EXPECT_EQ(error("get_note", "{}"), "invalid args `id` for command `get_note`: command get_note missing required key id");
  EXPECT_EQ(error("get_note", R"({"id":7})"),
            "invalid args `id` for command `get_note`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(error("get_note", R"({"id":null})"),
            "invalid args `id` for command `get_note`: invalid type: null, expected a string");
}

TEST_F(Workspace, UnknownNoteIdsWriteNothing) {
  // All three commands have to find the note first and fail alike when there is none. Only
  // deleting an unknown id passes quietly.
  for (const char* command : {"update_note", "toggle_note_pin", "assign_note"})
    EXPECT_EQ(error(command, R"({"id":"nope","title":"x","content":"new words"})"), "Query returned no rows")
        << command;
  EXPECT_EQ(ok("delete_note", R"({"id":"nope"})"), "null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 0);
  // The arguments carried content, so chunks written before the note was looked up would show up
  // here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks"), 0);
}

TEST_F(Workspace, GetNotesPinnedFirstLimitedAndScopedWithUnassigned) {
  json p = value("create_project", R"({"name":"P","description":"","domain":""})");
  json other = value("create_project", R"({"name":"O","description":"","domain":""})");
  json a = value("create_note", R"({"title":"a"})");
  json b = value("create_note", R"({"title":"b","scopeId":)" + q(p["id"]) + "}");
  json c = value("create_note", R"({"title":"c","scopeId":)" + q(other["id"]) + "}");
  // Fixed times take the speed of the test out of the ordering: a gets January 1st, b the 2nd and
  // c the 3rd, so by time alone the order would be c, b, a.
  sql("UPDATE notes SET updated_at = '2030-01-0' || (CASE title WHEN 'a' THEN 1 WHEN 'b' THEN 2 ELSE 3 END) || "
      "'T00:00:00+00:00'");
  // Pinning the oldest note proves that the pin outranks the time. The answer is the new pin
  // state.
  EXPECT_EQ(ok("toggle_note_pin", R"({"id":)" + q(a["id"]) + "}"), "true");

  std::string text = ok("get_notes");
  json all = json::parse(text);
  // The ordered parser keeps the keys as the answer wrote them, so the first record can be dumped
  // again and checked for order.
  EXPECT_EQ(keys_in_order(nlohmann::ordered_json::parse(text)[0].dump()), kNoteSummaryKeys);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["title"], "a");  // pinned
  EXPECT_EQ(all[1]["title"], "c");  // then newest
  EXPECT_EQ(all[2]["title"], "b");

  // Zero is a real limit that gives an empty list; it must not fall back to the default.
  EXPECT_EQ(ok("get_notes", R"({"limit":0})"), "[]");
  EXPECT_EQ(value("get_notes", R"({"limit":1})").size(), 1u);
  // A project's list holds its own notes and those without a project. Note c belongs to another
  // project and stays out, while a leads because it is pinned.
  json scoped = value("get_notes", R"({"scopeId":)" + q(p["id"]) + "}");
  std::vector<std::string> titles;
  for (const auto& n : scoped) titles.push_back(n["title"]);
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Workspace, GetNotesDefaultsToAHundred) {
  // The 120 rows are written straight to the table, enough to exceed the default limit of 100.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
      "INSERT INTO notes (id, title, content, tags, pinned, created_at, updated_at) "
      "SELECT 'id' || i, 't' || i, '', '[]', 0, '2030-01-01', '2030-01-01' FROM n");
  EXPECT_EQ(value("get_notes").size(), 100u);
  // A null limit means the same as none given.
  EXPECT_EQ(value("get_notes", R"({"limit":null})").size(), 100u);
  // This is the largest unsigned 32-bit value. Read as a signed 32-bit number it would turn into
  // -1, so getting all 120 rows shows the limit is kept as a large number.
  EXPECT_EQ(value("get_notes", R"({"limit":4294967295})").size(), 120u);
}

TEST_F(Workspace, PreviewCountsCharacters) {
  std::string long_text;
  // Each character takes two bytes in UTF-8, so the text is 260 bytes long. A cut at 120 bytes
  // would keep only 60 characters and fail the comparison below.
  for (int i = 0; i < 130; ++i) long_text += "\u00e9";
  value("create_note", R"({"title":"accents","content":)" + q(long_text) + "}");
  value("create_note", R"({"title":"short","content":"tiny"})");
  for (const auto& n : value("get_notes")) {
    if (n["title"] == "accents") EXPECT_EQ(n["preview"], long_text.substr(0, 240));  // 120 two-byte characters
    else EXPECT_EQ(n["preview"], "tiny");
  }
}

TEST_F(Workspace, TogglePinFlipsWithoutTouchingUpdatedAt) {
  json note = value("create_note", R"({"title":"p"})");
  const std::string args = R"({"id":)" + q(note["id"]) + "}";
  EXPECT_EQ(ok("toggle_note_pin", args), "true");
  EXPECT_EQ(ok("toggle_note_pin", args), "false");
  // Two flips bring the pin back to where it was, and the time must still be that of creation, so
  // pinning does not count as an edit.
  EXPECT_EQ(value("get_notes")[0]["updated_at"], note["updated_at"]);
}

TEST_F(Workspace, AssignNoteMovesAndClears) {
  json p = value("create_project", R"({"name":"P","description":"","domain":""})");
  json note = value("create_note", R"({"title":"n"})");
  const std::string id = note["id"];
  json moved = value("assign_note", R"({"id":)" + q(id) + R"(,"scopeId":)" + q(p["id"]) + "}");
  EXPECT_EQ(moved["scope_id"], p["id"]);
  // The failed move must leave the earlier assignment in place, which is read back through the
  // list below.
  std::string e = error("assign_note", R"({"id":)" + q(id) + R"(,"scopeId":"no-such"})");
  EXPECT_NE(e.find("FOREIGN KEY"), std::string::npos) << e;
  EXPECT_EQ(value("get_notes")[0]["scope_id"], p["id"]);  // kept its project
  // Leaving out scopeId clears the project. This differs from update_note, where a field left out
  // is kept.
  json cleared = value("assign_note", R"({"id":)" + q(id) + "}");
  EXPECT_TRUE(cleared["scope_id"].is_null());
}

TEST_F(Workspace, SearchNotesUsesTheFullTextSyntaxAndCapsAtFifty) {
  // These 60 rows bypass create_note, so the search must find notes however they reached the
  // table. Sixty matches are more than the cap of 50.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
      "INSERT INTO notes (id, title, content, tags, pinned, created_at, updated_at) "
      "SELECT 'id' || i, 'zebra ' || i, 'stripes', '[]', 0, '2030-01-01', '2030-01-01' FROM n");
  value("create_note", R"({"title":"other","content":"lion"})");
  EXPECT_EQ(value("search_notes", R"({"query":"zebra"})").size(), 50u);
  // OR works as an operator: "lion" matches one note and "nothing" none. Taken as plain words that
  // must all occur, the query would find no note.
  json lion = value("search_notes", R"({"query":"lion OR nothing"})");
  ASSERT_EQ(lion.size(), 1u);
  EXPECT_EQ(lion[0]["title"], "other");
  // After JSON decoding the query is a quote followed by abc, with no closing quote. The full-text
  // parser's own message comes back unchanged.
  std::string e = error("search_notes", R"({"query":"\"abc"})");
  EXPECT_EQ(e, "unterminated string");
  // A quote meant for SQL is only a full-text term.
  EXPECT_EQ(ok("search_notes", R"({"query":"\"x'); DROP TABLE notes; --\""})"), "[]");
  // The 60 inserted rows and the one created note are all still there.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 61);
}

TEST_F(Workspace, DeleteNoteRemovesItAndItsChunks) {
  json note = value("create_note", R"({"title":"gone","content":"omega words"})");
  const std::string id = note["id"];
  EXPECT_EQ(ok("delete_note", R"({"id":)" + q(id) + "}"), "null");
  EXPECT_EQ(ok("get_notes"), "[]");
  // The chunks have to go with the note, and the search index too: the last check looks for a word
  // that only the deleted note contained.
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks WHERE source_id = '" + id + "'"), 0);
  EXPECT_EQ(ok("search_notes", R"({"query":"omega"})"), "[]");
}

}  // namespace
}  // namespace lumra::workspace::testing
