/*
 * Tests the spreadsheet address helpers: the conversion between column letters and zero-based
 * indexes, the parsing of ranges and the check whether a cell lies in one. An empty optional
 * stands for refused input. The containment test builds its ranges with `parse_cell_range`, so it
 * depends on that parser working.
 */
#include "content/cells.h"

#include <gtest/gtest.h>

namespace lumra::content {
namespace {

TEST(ColumnLetters, BijectiveBase26BothWays) {
  // Letters count as digits 1 to 26 and the total is lowered by one: "AB" is 1 * 26 + 2 - 1 = 27,
  // and "XFD" is 24 * 676 + 6 * 26 + 4 - 1 = 16383.
  const std::vector<std::pair<int, const char*>> table = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [index, letters] : table) {
    EXPECT_EQ(col_index_to_letter(index), letters);
    EXPECT_EQ(col_letter_to_index(letters), static_cast<std::uint64_t>(index));
  }
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(col_letter_to_index(col_index_to_letter(i)), static_cast<std::uint64_t>(i));
  EXPECT_EQ(col_letter_to_index("ab"), 27u);
  EXPECT_EQ(col_letter_to_index(""), std::nullopt);
  EXPECT_EQ(col_letter_to_index("A1"), std::nullopt);
  EXPECT_EQ(col_letter_to_index("ÄB"), std::nullopt);
  EXPECT_EQ(col_letter_to_index(std::string(40, 'Z')), std::nullopt);
}

struct RangeCase {
  const char* text;
  std::optional<CellRange> expected;
};

TEST(ParseCellRange, Table) {
  // Corners stay in the order written, as "C10:A1" shows, and the letters and digits of one corner
  // may be swapped. Row 4294967295 is accepted; one more is refused.
  const std::vector<RangeCase> cases = {
      {"b2:d9", CellRange{"B", 2, "D", 9}},
      {"A1:C10", CellRange{"A", 1, "C", 10}},
      {"C10:A1", CellRange{"C", 10, "A", 1}},
      {" A 1 : 1B ", CellRange{"A", 1, "B", 1}},
      {"ä1:b2", CellRange{"Ä", 1, "B", 2}},
      {"A4294967295:B1", CellRange{"A", 4294967295u, "B", 1}},
      {"A1", std::nullopt},
      {"A1:B2:C3", std::nullopt},
      {"A:B2", std::nullopt},
      {"1:B2", std::nullopt},
      {"A0:B2", std::nullopt},
      {"A99999999999:B2", std::nullopt},
      {"A4294967296:B2", std::nullopt},
      {"A١:B2", std::nullopt},  // Arabic-Indic digit: numeric but not ASCII
      {"", std::nullopt},
  };
  for (const RangeCase& c : cases) EXPECT_EQ(parse_cell_range(c.text), c.expected) << c.text;
}

TEST(CellRangeContains, ComparesColumnsAsNumbers) {
  const CellRange range = *parse_cell_range("A1:C10");
  for (const char* inside : {"A1", "B5", "C10", "c3"}) EXPECT_TRUE(cell_range_contains(range, inside)) << inside;
  // By text order "AA" and "BZ" sort between "A" and "C"; as columns they
  // lie far to the right.
  for (const char* outside : {"AA1", "AB5", "BZ10", "D1", "A11", "A0", "C"})
    EXPECT_FALSE(cell_range_contains(range, outside)) << outside;

  // B to AB are indexes 1 to 27, so Z (25) and AA (26) lie inside while AC (28) and A (0) do not.
  const CellRange wide = *parse_cell_range("B2:AB3");
  EXPECT_TRUE(cell_range_contains(wide, "Z2"));
  EXPECT_TRUE(cell_range_contains(wide, "AA3"));
  EXPECT_FALSE(cell_range_contains(wide, "AC2"));
  EXPECT_FALSE(cell_range_contains(wide, "A2"));
}

}  // namespace
}  // namespace lumra::content
