// The spreadsheet tools over stored workbooks: values in their cells, the
// range filter by column number, counts and cuts.
#include "content/cells.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// Runs the spreadsheet tools and compares both their answers and the workbook JSON they leave in
// the store. A workbook holds a "sheets" array, and a sheet keeps its cells in an object from keys
// such as "B2" to {"raw": text}. Tests either let create_spreadsheet build that shape and find it
// again by the id in the answer, or store a workbook directly and then edit or read it. Times
// written by the tools are predictable because the fixture's context has a fixed clock.
class SheetTest : public ToolTest {
 protected:
  // Reads the workbook from the store at each call, by the id named in a create answer. The same
  // answer can therefore be used again after an edit to see the new state.
  json data_of(const std::string& result) { return store::spreadsheet_get(store(), id_in(result)).value().data; }
  json cells_of(const std::string& result) { return data_of(result)["sheets"][0]["cells"]; }
  // A stored spreadsheet whose first sheet holds `cells`.
  std::string sheet_with(const json& cells, const std::string& title = "Data") {
    // The brace depth matters to the JSON library: a list of pairs that start with a string
    // becomes an object, and the extra pair of braces around it makes "sheets" an array of one
    // sheet.
    json data = {{"sheets", {{{"cells", cells}, {"id", "s1"}, {"name", "Sheet 1"}}}}, {"activeSheetId", "s1"}};
    return store::spreadsheet_create(store(), title, data, std::nullopt).value().id;
  }
  static json raw_cells(const std::vector<std::pair<std::string, std::string>>& values) {
    // Starting from an object keeps the result an object even for an empty list; a plain json
    // would be null.
    json cells = json::object();
    for (const auto& [key, raw] : values) cells[key] = {{"raw", raw}};
    return cells;
  }
};

TEST_F(SheetTest, CreateWritesTheWorkbookShape) {
  // The string "skip" is not a row, so it is neither counted nor given an empty line: Bo lands in
  // A3, right below Ann. His row is one value short, and B3 gets no cell at all.
  auto c = call("create_spreadsheet", R"({"title":"Team","columns":["Name","Role"],"rows":[["Ann","Lead"],"skip",["Bo"]]})"_json);
  EXPECT_EQ(c.slot_tickets, 1u);
  const std::string id = id_in(c.text);
  EXPECT_EQ(c.text, "Spreadsheet created: 'Team' (id: " + id + ", 2 columns, 2 rows)");
  const json data = data_of(c.text);
  // The id is made anew in each run, so it is read first and then expected in both places:
  // activeSheetId must name the one sheet in the array.
  const std::string sheet_id = data["activeSheetId"];
  // Object keys are kept sorted, so the two dumps can be compared as text whatever order the keys
  // were written in.
  EXPECT_EQ(data.dump(), json({{"activeSheetId", sheet_id},
                               {"createdAt", "2024-03-15T12:00:00+00:00"},
                               {"sheets",
                                {{{"cells",
                                   {{"A1", {{"raw", "Name"}}},
                                    {"B1", {{"raw", "Role"}}},
                                    {"A2", {{"raw", "Ann"}}},
                                    {"B2", {{"raw", "Lead"}}},
                                    {"A3", {{"raw", "Bo"}}}}},
                                  {"id", sheet_id},
                                  {"name", "Sheet 1"}}}},
                               {"title", "Team"},
                               {"updatedAt", "2024-03-15T12:00:00+00:00"}})
                             .dump());
  // 36 characters is the length of a UUID with its hyphens.
  EXPECT_EQ(sheet_id.size(), 36u);
}

TEST_F(SheetTest, CreateWithoutColumnsWritesABC) {
  // Columns that are not an array count as not given, so the default headings A, B and C are
  // written. The answer counts those three, and no title gives 'Untitled Spreadsheet'.
  const std::string result = run("create_spreadsheet", R"({"columns":"Name"})");
  EXPECT_TRUE(result.starts_with("Spreadsheet created: 'Untitled Spreadsheet' (id: ")) << result;
  EXPECT_TRUE(result.ends_with(", 3 columns, 0 rows)"));
  EXPECT_EQ(cells_of(result), raw_cells({{"A1", "A"}, {"B1", "B"}, {"C1", "C"}}));
}

// Numbers and booleans keep their cell as their JSON text; null leaves the
// cell empty; nothing moves left.
TEST_F(SheetTest, ValuesStayInTheirCells) {
  // The null heading still counts as a column and keeps its place: C1 has no cell, true goes to
  // D1, and the answer says 4 columns. In the last row the object leaves D3 empty in the same way
  // as the null leaves A3.
  const std::string result =
      run("create_spreadsheet", R"({"columns":["Item",2024,null,true],"rows":[["x",1,"y"],[null,2.5,false,{"o":1}]]})");
  EXPECT_TRUE(result.ends_with(", 4 columns, 2 rows)")) << result;
  EXPECT_EQ(cells_of(result), raw_cells({{"A1", "Item"},
                                         {"B1", "2024"},
                                         {"D1", "true"},
                                         {"A2", "x"},
                                         {"B2", "1"},
                                         {"C2", "y"},
                                         {"B3", "2.5"},
                                         {"C3", "false"}}));

  const std::string id = id_in(result);
  // An edit treats null differently from a create: C2 stays as a cell with empty text and counts
  // among the 4 modified. E9 lies outside the filled area and is simply added.
  auto edit = call("edit_spreadsheet", json{{"spreadsheet_id", id}, {"updates", {{"B2", 42}, {"C2", nullptr}, {"E9", "new"}, {"A2", true}}}});
  EXPECT_EQ(edit.text, "Spreadsheet updated: 4 cells modified");
  EXPECT_EQ(edit.slot_tickets, 1u);
  const json cells = cells_of(result);
  EXPECT_EQ(cells["B2"], json({{"raw", "42"}}));
  EXPECT_EQ(cells["C2"], json({{"raw", ""}}));
  EXPECT_EQ(cells["E9"], json({{"raw", "new"}}));
  EXPECT_EQ(cells["A2"], json({{"raw", "true"}}));
}

TEST_F(SheetTest, EditReplacesWholeCellsAndRefreshesTheTime) {
  // A1 starts with a format beside its text. The edit puts a new cell in its place rather than
  // changing "raw", so the format is gone afterwards, while B1 and the sheet's "merges" stay as
  // they were.
  json cells = {{"A1", {{"raw", "old"}, {"format", {{"bold", true}}}}}, {"B1", {{"raw", "keep"}}}};
  // This sheet has no id and the workbook no activeSheetId; the edit finds the first sheet without
  // them.
  json data = {{"sheets", {{{"cells", cells}, {"merges", json::array()}}}}, {"title", "T"}, {"updatedAt", "then"}};
  const std::string id = store::spreadsheet_create(store(), "T", data, std::nullopt).value().id;
  EXPECT_EQ(run("edit_spreadsheet", json{{"spreadsheet_id", id}, {"updates", {{"A1", "new"}}}}),
            "Spreadsheet updated: 1 cells modified");
  json after = store::spreadsheet_get(store(), id).value().data;
  EXPECT_EQ(after["sheets"][0]["cells"]["A1"], json({{"raw", "new"}}));
  EXPECT_EQ(after["sheets"][0]["cells"]["B1"], json({{"raw", "keep"}}));
  EXPECT_EQ(after["sheets"][0]["merges"], json::array());
  EXPECT_EQ(after["updatedAt"], "2024-03-15T12:00:00+00:00");

  // No sheets: nothing set, the time still refreshed.
  const std::string bare = store::spreadsheet_create(store(), "B", json{{"updatedAt", "then"}}, std::nullopt).value().id;
  EXPECT_EQ(run("edit_spreadsheet", json{{"spreadsheet_id", bare}, {"updates", {{"A1", "x"}}}}),
            "Spreadsheet updated: 0 cells modified");
  // Compares the whole workbook: the edit must not add a "sheets" key to one that had none.
  EXPECT_EQ(store::spreadsheet_get(store(), bare).value().data, json({{"updatedAt", "2024-03-15T12:00:00+00:00"}}));
  EXPECT_EQ(run("edit_spreadsheet", R"({"spreadsheet_id":"ghost","updates":{"A1":"x"}})"), "Error: spreadsheet not found");
}

TEST_F(SheetTest, ReadListsCellsInKeyOrderAndCountsAll) {
  // Keys are in text order. D4 has empty text, so it is neither listed nor counted, which makes 4
  // cells out of 5.
  const std::string id = sheet_with(raw_cells({{"A1", "h"}, {"A10", "ten"}, {"B2", "b"}, {"C1", "c"}, {"D4", ""}}));
  EXPECT_EQ(run("read_spreadsheet", json{{"spreadsheet_id", id}}),
            "Spreadsheet: 'Data'\nA1: h\nA10: ten\nB2: b\nC1: c\n4 cells with data\n---\n");
  // The range narrows the listing but not the count. A10 falls out by its row (10 > 2) and C1 by
  // its column (3 > 2), yet the answer still says 4 cells.
  EXPECT_EQ(run("read_spreadsheet", json{{"spreadsheet_id", id}, {"range", "A1:B2"}}),
            "Spreadsheet: 'Data'\nRange: A1:B2\nA1: h\nB2: b\n4 cells with data\n---\n");
  // A range that does not parse lists every cell.
  EXPECT_EQ(run("read_spreadsheet", json{{"spreadsheet_id", id}, {"range", "A1"}}),
            "Spreadsheet: 'Data'\nRange: A1\nA1: h\nA10: ten\nB2: b\nC1: c\n4 cells with data\n---\n");
  EXPECT_EQ(run("read_spreadsheet", R"({"spreadsheet_id":"ghost"})"), "Error: spreadsheet not found");
  // A workbook without sheets gets a sentence of its own, with no count and no separator.
  const std::string empty = store::spreadsheet_create(store(), "Blank", json::object(), std::nullopt).value().id;
  EXPECT_EQ(run("read_spreadsheet", json{{"spreadsheet_id", empty}}), "Spreadsheet 'Blank' is empty");
}

// Columns compare by number: A1:C10 holds C5 but none of AA..BZ.
TEST_F(SheetTest, ReadRangeComparesColumnNumbers) {
  // By number A is 1, C is 3, D is 4, AA is 27 and BZ is 78, so A1:C10 takes just A5 and C5.
  // Compared as text, "AA" and "BZ" would both fall between "A" and "C".
  const std::string id = sheet_with(raw_cells({{"A5", "a"}, {"C5", "c"}, {"AA5", "aa"}, {"BZ5", "bz"}, {"D5", "d"}}));
  EXPECT_EQ(run("read_spreadsheet", json{{"spreadsheet_id", id}, {"range", "A1:C10"}}),
            "Spreadsheet: 'Data'\nRange: A1:C10\nA5: a\nC5: c\n5 cells with data\n---\n");
  // Z to AB is 26 to 28, which holds AA at 27. As text "Z" comes after "AB", and the range would
  // hold nothing.
  EXPECT_EQ(run("read_spreadsheet", json{{"spreadsheet_id", id}, {"range", "Z1:AB9"}}),
            "Spreadsheet: 'Data'\nRange: Z1:AB9\nAA5: aa\n5 cells with data\n---\n");
}

TEST_F(SheetTest, ReadWritesTwoHundredLinesAndCountsTheRest) {
  json cells = json::object();
  for (int i = 1; i <= 250; ++i) cells["A" + std::to_string(i)] = {{"raw", "v"}};
  const std::string text = run("read_spreadsheet", json{{"spreadsheet_id", sheet_with(cells)}});
  // One heading line, 200 cell lines, then the count and the "---" line: 203 newlines. The count
  // below still says 250, so the model can tell that the list was cut.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 200 + 2);
  EXPECT_TRUE(text.ends_with("\n250 cells with data\n---\n"));
}

// The count goes before the first "---" line, as the model has always read
// it; a cell text holding one moves it there.
TEST_F(SheetTest, ReadPutsTheCountBeforeTheFirstSeparator) {
  // The count and its "---" go in ahead of the cell's own "---", splitting the cell: "x" stays
  // above, and the rest of its text, "---" and "y", comes after.
  const std::string id = sheet_with(raw_cells({{"A1", "x\n---\ny"}}));
  EXPECT_EQ(run("read_spreadsheet", json{{"spreadsheet_id", id}}),
            "Spreadsheet: 'Data'\nA1: x\n1 cells with data\n---\n---\ny\n");
}

}  // namespace
}  // namespace lumra::tools::testing
