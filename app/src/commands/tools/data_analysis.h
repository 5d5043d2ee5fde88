#pragma once
// Column statistics over the cells of a workbook sheet: the numbers of each
// column, then a summary, trend, outlier or correlation line per column.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumra::tools {

struct NumberColumn {
  std::string letters;  // as the cell keys write them
  std::vector<double> values;
};

// The finite numbers of each column, from cells visited in key text order
// (so A10 comes before A2), a cell counting when its `raw` text reads
// whole as a decimal number. Columns in column order (A..Z, AA, ...); only
// columns with at least one number.
std::vector<NumberColumn> number_columns(const nlohmann::json& cells);

// The same columns read straight from a stored workbook's JSON text, for
// the first sheet's cells, without building the rest of the workbook; none
// when the text has no first sheet with a `cells` object (or is no JSON),
// exactly where the parsed workbook has none.
std::optional<std::vector<NumberColumn>> number_columns_of_text(std::string_view workbook_text);

// The lines of one operation ("summary", "trend", "outliers", "correlate";
// any other names the supported ones), each ended by a line feed. A
// non-empty `only` restricts the columns to those letters.
std::string analysis_lines(const std::vector<NumberColumn>& columns, std::string_view operation,
                           const std::vector<std::string>& only);

}  // namespace lumra::tools
