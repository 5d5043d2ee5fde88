// The spreadsheet tools: create a workbook, set cells, list cells and
// analyse the numbers of its columns.
#include "commands/tools/data_analysis.h"
#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"
#include "commands/tools/tool_store.h"
#include "commands/tools/workbook.h"
#include "content/cells.h"
#include "spreadsheets/spreadsheets.h"
#include "store/ids.h"

namespace lumra::tools {
namespace {

// Limits the cell lines that tool_read_spreadsheet writes, not the cells it counts.
constexpr std::size_t kCellLinesShown = 200;
constexpr const char* kSpreadsheetNotFound = "Error: spreadsheet not found";

// Gives one entry for each value, in order. A value without a text form stays as an empty
// optional, because dropping it would shift the later values of a row into the wrong columns.
std::vector<std::optional<std::string>> entered_texts(const Json& values) {
  std::vector<std::optional<std::string>> out;
  for (const auto& v : values) out.push_back(entered_text(v));
  return out;
}

}  // namespace

ToolOutcome tool_create_spreadsheet(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const std::string title = a.text_or("title", "Untitled Spreadsheet");
  const Json& given_columns = a.value("columns");
  // Only a columns argument that is no array gets the three default names. An empty array is taken
  // as given and makes a workbook with 0 columns.
  const auto columns = given_columns.is_array() ? entered_texts(given_columns)
                                                : std::vector<std::optional<std::string>>{"A", "B", "C"};
  std::vector<std::vector<std::optional<std::string>>> rows;
  if (const Json& given_rows = a.value("rows"); given_rows.is_array()) {
    for (const auto& row : given_rows) {
      // A row that is no array is skipped and leaves no gap: [["1"], "x", ["2"]] makes two rows,
      // and the answer reports 2.
      if (row.is_array()) rows.push_back(entered_texts(row));
    }
  }
  const auto scope = a.scope_or_chat_project(context);
  const Json workbook = new_workbook(title, columns, rows, store::new_id(), store::rfc3339(tool_now(context)));

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto sheet = store::spreadsheet_create(db, title, workbook, scope);
    if (!sheet) return ToolOutcome::failure("Error creating spreadsheet: " + sheet.error());
    // The chat's artifact parser reads the title, the id and the number of rows back out of this
    // sentence, so a change of wording must be made there too.
    return ToolOutcome::success("Spreadsheet created: '" + sheet->title + "' (id: " + sheet->id + ", " +
                                std::to_string(columns.size()) + " columns, " + std::to_string(rows.size()) + " rows)");
  });
}

// Reads the whole workbook, changes cells in memory and writes the whole workbook back, all within
// one store callback.
ToolOutcome tool_edit_spreadsheet(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.required("spreadsheet_id");
  if (!id) return ToolOutcome::failure("Error: spreadsheet_id is required");
  const Json& updates = a.value("updates");
  const std::string now = store::rfc3339(tool_now(context));

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto sheet = store::spreadsheet_get(db, *id);
    if (!sheet) return ToolOutcome::failure(kSpreadsheetNotFound);
    Json data = std::move(sheet->data);
    std::size_t modified = 0;
    // The pointer leads into data, so data must not be replaced while cells is in use. Without a
    // cells object, or with updates that are no object, the count stays 0.
    if (Json* cells = first_sheet_cells(data); cells && updates.is_object()) {
      for (const auto& [key, value] : updates.items()) {
        // The whole cell is replaced, its format and other members too.
        (*cells)[key] = {{"raw", entered_text(value).value_or("")}};
        // Counts each key given, also one whose value is null. Such a cell is kept with an empty
        // raw text instead of being removed.
        ++modified;
      }
    }
    // Setting a member by name would turn a null into an object and throw on an array, so only an
    // object gets the time.
    if (data.is_object()) data["updatedAt"] = now;
    auto updated = store::spreadsheet_update(db, *id, std::nullopt, data, std::nullopt, std::nullopt);
    if (!updated) return ToolOutcome::failure("Error updating spreadsheet: " + updated.error());
    return ToolOutcome::success("Spreadsheet updated: " + std::to_string(modified) + " cells modified");
  });
}

ToolOutcome tool_read_spreadsheet(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.required("spreadsheet_id");
  if (!id) return ToolOutcome::failure("Error: spreadsheet_id is required");
  // The range is optional although it is read with required; an empty result just means that the
  // whole sheet is listed.
  const auto range_text = a.required("range");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto sheet = store::spreadsheet_get(db, *id);
    if (!sheet) return ToolOutcome::failure(kSpreadsheetNotFound);
    const Json* cells = first_sheet_cells(sheet->data);
    // This answer is for a workbook without a cells object. One whose cells are all blank goes on
    // and reports 0 cells with data.
    if (!cells) return ToolOutcome::success("Spreadsheet '" + sheet->title + "' is empty");

    std::string out = "Spreadsheet: '" + sheet->title + "'\n";
    std::optional<content::CellRange> range;
    if (range_text) {
      out += "Range: " + *range_text + "\n";
      range = content::parse_cell_range(*range_text);
    }
    std::size_t filled = 0;
    std::size_t written = 0;
    for (const auto& [key, cell] : cells->items()) {
      if (!cell.is_object()) continue;
      auto raw = cell.find("raw");
      // A cell counts only if its raw member is a non-empty text. A raw number is passed over like
      // a blank cell.
      if (raw == cell.end() || !raw->is_string() || raw->get_ref<const std::string&>().empty()) continue;
      // Counted before the range is applied, so the total is for the whole sheet: with 5 filled
      // cells and a range that holds 2 of them, two lines are written and the count says 5.
      ++filled;
      // Columns compare by number, so A1:C10 does not take in AA5.
      if (range && !content::cell_range_contains(*range, key)) continue;
      // The loop goes on after the limit to finish the count: 250 filled cells give 200 lines and
      // "250 cells with data".
      if (written < kCellLinesShown) {
        out += key + ": " + raw->get<std::string>() + "\n";
        ++written;
      }
    }
    const std::string count = std::to_string(filled) + " cells with data\n---\n";
    if (auto at = out.find("---\n"); at != std::string::npos)
      out.insert(at, count);
    else
      out += count;
    return ToolOutcome::success(out);
  });
}

ToolOutcome tool_analyze_data(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.required("spreadsheet_id");
  if (!id) return ToolOutcome::failure("Error: spreadsheet_id is required");
  // The operation is not checked here. For a word it does not know, analysis_lines answers with
  // the list of supported operations.
  const std::string operation = a.text_or("operation", "summary");
  // An empty list means no restriction, so a call without columns analyses every column that holds
  // numbers.
  const auto only = a.texts("columns").value_or(std::vector<std::string>{});

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    // Read from the stored text: only the first sheet's cells are needed, and
    // building a large workbook whole would cost most of the call.
    auto sheet = store::spreadsheet_get_text(db, *id);
    if (!sheet) return ToolOutcome::failure(kSpreadsheetNotFound);
    auto columns = number_columns_of_text(sheet->data);
    // No value means that the text has no cells object in a first sheet. A sheet with cells but no
    // numbers does give a value, an empty list, and goes on to the analysis.
    if (!columns) return ToolOutcome::success("Spreadsheet '" + sheet->title + "' has no data to analyze");
    return ToolOutcome::success("Analysis of '" + sheet->title + "' — Operation: " + operation + "\n---\n" +
                                analysis_lines(*columns, operation, only));
  });
}

}  // namespace lumra::tools
