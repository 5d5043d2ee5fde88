#pragma once
// The table of one sheet of a Workbook, as the chart tools read it.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumra::content {

// Row 1 as the header, the rows below as data; every row has one entry per
// column from A to the rightmost column used anywhere in the sheet.
struct FirstTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// Cells beyond these bounds (those of common spreadsheet programs) are not
// part of a table; without them one stray key such as "ZZZZZZ1" would ask
// for hundreds of millions of empty entries.
inline constexpr std::uint64_t kMaxTableColumns = 16384;   // A..XFD
inline constexpr std::uint64_t kMaxTableRows = 1048576;
inline constexpr std::uint64_t kMaxTableEntries = 4'000'000;

// The active sheet's table (`activeSheetId`, else the first sheet); none when
// it has no data below row 1 or an all-empty header row, or when the table
// would exceed kMaxTableEntries.
std::optional<FirstTable> spreadsheet_first_table(const nlohmann::json& workbook);

}  // namespace lumra::content
