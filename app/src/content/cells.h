#pragma once
// A1-style cell addressing of a Workbook: column letters (bijective base
// 26: A is 0, Z 25, AA 26), cell ranges such as "A1:C10" and range tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::content {

// The column letters of a 0-based column index (0 -> "A", 702 -> "AAA").
// Callers pass indexes from 0 upwards.
std::string col_index_to_letter(std::int32_t index);

// The exact inverse of col_index_to_letter for ASCII letters of either case;
// none for an empty text, other characters, or an index past 2^53.
std::optional<std::uint64_t> col_letter_to_index(std::string_view letters);

// One corner of a range as written: all alphabetic characters (any script)
// upper-cased, and all numeric characters read as an unsigned 32-bit row
// (0 when they do not read as one). Other characters are ignored.
struct CellRef {
  std::string letters;
  std::uint32_t row = 0;
};
CellRef read_cell_ref(std::string_view text);

struct CellRange {
  std::string start_col;
  std::uint32_t start_row = 0;
  std::string end_col;
  std::uint32_t end_row = 0;
  bool operator==(const CellRange&) const = default;
};

// Splits "A1:C10" into its two corners; none unless there is exactly one
// colon and both corners have letters and a row of at least 1. The corners
// are kept as written (C10:A1 is not reordered).
std::optional<CellRange> parse_cell_range(std::string_view range);

// True when the cell key lies inside the range, both ends inclusive.
// Columns compare as column numbers, so A1:C10 holds C5 but not AA5.
bool cell_range_contains(const CellRange& range, std::string_view cell_key);

}  // namespace lumra::content
