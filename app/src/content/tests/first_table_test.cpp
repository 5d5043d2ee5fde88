/*
 * Tests how a workbook's JSON becomes a header and data rows. The helpers `workbook` and `raw`
 * build a single-sheet workbook from cell entries, so a test states just the cells it is about.
 * The cases cover the filling of gaps, workbooks without a table, the text of a cell, the rules
 * for cell keys and the choice of sheet.
 */
#include "content/first_table.h"

#include <gtest/gtest.h>

namespace lumra::content {
namespace {

using nlohmann::json;
using Rows = std::vector<std::vector<std::string>>;

json workbook(json cells, json active = nullptr) {
  json wb = {{"sheets", json::array({json{{"id", "s1"}, {"cells", std::move(cells)}}})}};
  if (!active.is_null()) wb["activeSheetId"] = active;
  return wb;
}
json raw(json v) { return json{{"raw", std::move(v)}}; }

TEST(SpreadsheetFirstTable, FillsGapsToTheRightmostColumn) {
  auto table = spreadsheet_first_table(workbook({{"A1", raw("x")}, {"C3", raw(5)}}));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->header, (std::vector<std::string>{"x", "", ""}));
  // C3 sets the size: three columns, with rows 2 and 3 as data. Row 2 has no cells but is kept, so
  // `rows[i]` stays sheet row i + 2.
  EXPECT_EQ(table->rows, (Rows{{"", "", ""}, {"", "", "5"}}));
}

TEST(SpreadsheetFirstTable, NoUsableTable) {
  // The two far cells lie beyond kMaxTableColumns and kMaxTableRows; with them ignored only row 1
  // is left, which is no table.
  const std::vector<std::pair<const char*, json>> cases = {
      {"only row 1", workbook({{"A1", raw("a")}, {"B1", raw("b")}})},
      {"empty header", workbook({{"A2", raw("a")}})},
      {"no cells", workbook(json::object())},
      {"not an object", json::array()},
      {"sheets not an array", json{{"sheets", json::object()}}},
      {"no sheets", json{{"sheets", json::array()}}},
      {"cells not an object", json{{"sheets", {json{{"cells", json::array()}}}}}},
      {"far column", workbook({{"A1", raw("a")}, {"ZZZZZZ2", raw("b")}})},
      {"far row", workbook({{"A1", raw("a")}, {"A99999999", raw("b")}})},
  };
  for (const auto& [name, wb] : cases) EXPECT_FALSE(spreadsheet_first_table(wb)) << name;
}

TEST(SpreadsheetFirstTable, CellTexts) {
  // A null `computed` falls back to `raw`, a number in it beats the formula text, and a boolean
  // gives an empty cell. E1 makes row 2 five entries wide.
  auto table = spreadsheet_first_table(workbook({
      {"A1", raw("h")},
      {"B1", json{{"computed", nullptr}, {"raw", "fallback"}}},
      {"C1", json{{"computed", true}, {"raw", false}}},
      {"D1", json{{"computed", 3.0}, {"raw", "=1+2"}}},
      {"E1", raw(0.1)},
      {"A2", raw(-7)},
  }));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->header, (std::vector<std::string>{"h", "fallback", "", "3.0", "0.1"}));
  EXPECT_EQ(table->rows, (Rows{{"-7", "", "", "", ""}}));
}

TEST(SpreadsheetFirstTable, KeyRules) {
  // Skipped: A1B, A-1, 1A, A+, A alone, A0. Kept: A+1 as A1, 7 as A7, aa3 as column 26.
  auto table = spreadsheet_first_table(workbook({
      {"A+1", raw("plus")}, {"7", raw("seven")}, {"aa3", raw("aa")},
      {"A1B", raw("no")}, {"A-1", raw("no")}, {"1A", raw("no")}, {"A+", raw("no")}, {"A", raw("no")}, {"A0", raw("no")},
  }));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->header.size(), 27u);
  EXPECT_EQ(table->header[0], "plus");
  // Key "7" is the last row, so sheet rows 2 to 7 give six entries: row 3 is `rows[1]` and row 7
  // is `rows[5]`.
  ASSERT_EQ(table->rows.size(), 6u);
  EXPECT_EQ(table->rows[1][26], "aa");
  EXPECT_EQ(table->rows[5][0], "seven");
  for (const auto& row : table->rows)
    for (const auto& cell : row) EXPECT_NE(cell, "no");
}

TEST(SpreadsheetFirstTable, LaterKeyWinsAndSheetChoice) {
  // "a1" sorts after "A1", so it wins.
  auto table = spreadsheet_first_table(workbook({{"A1", raw("upper")}, {"a1", raw("lower")}, {"A2", raw(1)}}));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->header[0], "lower");

  json wb = {{"sheets", json::array({json{{"id", "one"}, {"cells", {{"A1", raw("first")}, {"A2", raw(1)}}}},
                                     json{{"id", "two"}, {"cells", {{"A1", raw("second")}, {"A2", raw(2)}}}}})}};
  wb["activeSheetId"] = "two";
  EXPECT_EQ(spreadsheet_first_table(wb)->header[0], "second");
  wb["activeSheetId"] = "missing";
  EXPECT_EQ(spreadsheet_first_table(wb)->header[0], "first");
  // An id of the wrong type is treated like an unknown one: the first sheet is used.
  wb["activeSheetId"] = 2;
  EXPECT_EQ(spreadsheet_first_table(wb)->header[0], "first");
}

}  // namespace
}  // namespace lumra::content
