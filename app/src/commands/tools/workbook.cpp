/*
 * Builds the JSON of a one-sheet workbook and finds the cells of a first sheet again, for reading
 * or for editing in place. entered_text yields the same kind of optional text that new_workbook
 * takes for its headers and rows. A missing text writes no cell, yet the texts after it keep their
 * columns.
 */
#include "commands/tools/workbook.h"

#include "content/cells.h"

namespace lumra::tools {

std::optional<std::string> entered_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number() || value.is_boolean()) return value.dump();
  return std::nullopt;
}

nlohmann::json new_workbook(const std::string& title, const std::vector<std::optional<std::string>>& columns,
                            const std::vector<std::vector<std::optional<std::string>>>& rows,
                            const std::string& sheet_id, const std::string& now) {
  nlohmann::json cells = nlohmann::json::object();
  auto put = [&](std::size_t column, std::size_t row, const std::optional<std::string>& text) {
    if (text) cells[content::col_index_to_letter(static_cast<std::int32_t>(column)) + std::to_string(row)] = {{"raw", *text}};
  };
  for (std::size_t c = 0; c < columns.size(); ++c) put(c, 1, columns[c]);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Data row r = 0 lands in sheet row 2, under the header; a row may be shorter or longer than
    // `columns`.
    for (std::size_t c = 0; c < rows[r].size(); ++c) put(c, r + 2, rows[r][c]);
  }
  return {{"activeSheetId", sheet_id},
          {"createdAt", now},
          {"sheets", nlohmann::json::array({{{"cells", std::move(cells)}, {"id", sheet_id}, {"name", "Sheet 1"}}})},
          {"title", title},
          {"updatedAt", now}};
}

const nlohmann::json* first_sheet_cells(const nlohmann::json& data) {
  if (!data.is_object()) return nullptr;
  auto sheets = data.find("sheets");
  // front() needs a non-empty array, so the emptiness test has to come before it.
  if (sheets == data.end() || !sheets->is_array() || sheets->empty() || !sheets->front().is_object()) return nullptr;
  auto cells = sheets->front().find("cells");
  if (cells == sheets->front().end() || !cells->is_object()) return nullptr;
  return &*cells;
}

nlohmann::json* first_sheet_cells(nlohmann::json& data) {
  // The static_cast picks the const overload; without it this function would call itself forever.
  return const_cast<nlohmann::json*>(first_sheet_cells(static_cast<const nlohmann::json&>(data)));
}

}  // namespace lumra::tools
