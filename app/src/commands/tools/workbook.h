#pragma once
// The Workbook JSON the spreadsheet tools write and read: one sheet of
// {"raw": text} cells keyed "A1", as the interface's tables page edits it.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumra::tools {

// The text a cell is given for a value the model wrote: a string as it
// stands, a number or boolean as its JSON text; none (an empty cell) for
// null, objects and arrays. Values keep their positions either way.
std::optional<std::string> entered_text(const nlohmann::json& value);

// A new workbook: the column names in row 1, the rows from row 2.
nlohmann::json new_workbook(const std::string& title, const std::vector<std::optional<std::string>>& columns,
                            const std::vector<std::vector<std::optional<std::string>>>& rows,
                            const std::string& sheet_id, const std::string& now);

// The `cells` object of the first sheet, when the data has one.
nlohmann::json* first_sheet_cells(nlohmann::json& data);
const nlohmann::json* first_sheet_cells(const nlohmann::json& data);

}  // namespace lumra::tools
