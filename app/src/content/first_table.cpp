/*
 * Reads one sheet of a JSON workbook as a header and rows of text. spreadsheet_first_table chooses
 * the sheet, collects the cells with readable keys in a sparse map and tracks the furthest column
 * and row. Only after the size limit is checked does it lay out the full grid from A1 to that
 * corner, so a distant cell that breaks the limit costs no such allocation. Missing or wrongly
 * typed parts give no table.
 */
#include "content/first_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <string_view>
#include <utility>

#include "content/cells.h"

namespace lumra::content {
namespace {

using nlohmann::json;

// The result points into `sheets`, so the workbook must outlive it. When no id matches, the first
// entry is returned whatever its type, which is why the caller checks for an object again.
const json* choose_sheet(const json& sheets, const json& workbook) {
  if (auto active = workbook.find("activeSheetId"); active != workbook.end() && active->is_string()) {
    for (const json& sheet : sheets) {
      if (!sheet.is_object()) continue;
      auto id = sheet.find("id");
      if (id != sheet.end() && id->is_string() && *id == *active) return &sheet;
    }
  }
  return sheets.empty() ? nullptr : &sheets.front();
}

struct Position {
  std::uint64_t column = 0;
  std::uint64_t row = 0;  // row number - 1
};

// "AB12" -> column 27, row 11; a key of digits only is column A.
std::optional<Position> read_key(std::string_view key) {
  std::size_t split = 0;
  while (split < key.size() && std::isalpha(static_cast<unsigned char>(key[split]))) ++split;
  std::string_view digits = key.substr(split);
  // from_chars takes no "+", so it is dropped here and "A+5" reads like "A5".
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t row = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
  // Row 0 has to be refused, as the row - 1 below would wrap around.
  if (ec != std::errc() || end != digits.data() + digits.size() || row == 0) return std::nullopt;
  std::uint64_t column = 0;
  if (split > 0) {
    const auto index = col_letter_to_index(key.substr(0, split));
    if (!index) return std::nullopt;
    column = *index;
  }
  // The column is 0-based but the row still 1-based here, hence >= for one and > for the other;
  // both allow exactly the maximum count.
  if (column >= kMaxTableColumns || row > kMaxTableRows) return std::nullopt;
  return Position{column, row - 1};
}

std::string cell_text(const json& cell) {
  if (!cell.is_object()) return "";
  // "computed" goes first. If it is neither a string nor a number, such as null, "raw" is tried;
  // an empty "computed" string is still the answer.
  for (const char* key : {"computed", "raw"}) {
    auto it = cell.find(key);
    if (it == cell.end()) continue;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
  }
  return "";
}

}  // namespace

std::optional<FirstTable> spreadsheet_first_table(const json& workbook) {
  if (!workbook.is_object()) return std::nullopt;
  auto sheets = workbook.find("sheets");
  if (sheets == workbook.end() || !sheets->is_array()) return std::nullopt;
  const json* sheet = choose_sheet(*sheets, workbook);
  if (sheet == nullptr || !sheet->is_object()) return std::nullopt;
  auto cells = sheet->find("cells");
  if (cells == sheet->end() || !cells->is_object()) return std::nullopt;

  // Keyed (row, column) so rows can be filled in order.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> grid;
  std::uint64_t max_column = 0;
  std::uint64_t max_row = 0;
  for (const auto& [key, cell] : cells->items()) {
    const auto pos = read_key(key);
    if (!pos) continue;
    // Keys such as "a1" and "A1" share a slot, and the one visited later wins. Cells without text
    // are stored too, so they still widen the table.
    grid[{pos->row, pos->column}] = cell_text(cell);
    max_column = std::max(max_column, pos->column);
    max_row = std::max(max_row, pos->row);
  }
  // With max_row at 0 there is only a header line and no data, which does not count as a table.
  if (grid.empty() || max_row == 0) return std::nullopt;
  // Both maxima are indexes, hence the + 1: cells reaching C10 make 3 * 10 = 30 entries, gaps
  // included.
  if ((max_column + 1) * (max_row + 1) > kMaxTableEntries) return std::nullopt;

  const std::size_t width = static_cast<std::size_t>(max_column + 1);
  std::vector<std::vector<std::string>> table(static_cast<std::size_t>(max_row + 1),
                                              std::vector<std::string>(width));
  // Places without a cell keep their empty string, so the rows all have the same width.
  for (auto& [pos, text] : grid) table[pos.first][pos.second] = std::move(text);

  FirstTable result;
  result.header = std::move(table.front());
  // The header is always sheet row 1, so a sheet whose content starts further down gives no table.
  if (std::ranges::all_of(result.header, [](const std::string& t) { return t.empty(); })) {
    return std::nullopt;
  }
  // Begins at the second row because the first was moved into the header.
  result.rows.assign(std::make_move_iterator(table.begin() + 1), std::make_move_iterator(table.end()));
  return result;
}

}  // namespace lumra::content
