#pragma once
// Spreadsheets: one workbook JSON document per row, kept as the caller
// wrote it (objects with their keys sorted).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/json_document.h"
#include "store/local_store.h"

namespace lumra::store {

struct Spreadsheet {
  std::string id;
  std::string title;
  nlohmann::json data;  // JSON null when the stored text is not JSON
  std::optional<std::string> scope_id;
  std::optional<std::string> linked_doc_id;
  std::optional<std::string> linked_doc_title;
  std::string created_at;
  std::string updated_at;
};

nlohmann::ordered_json to_json(const Spreadsheet& s);

// A spreadsheet with its workbook as the stored JSON text, not parsed: a
// list read by a page that parses the text itself. Building and writing
// out a large workbook as a JSON value takes the command hundreds of
// milliseconds; the text goes out as one string.
struct SpreadsheetText {
  std::string id;
  std::string title;
  std::string data;  // the stored JSON text
  std::optional<std::string> scope_id;
  std::optional<std::string> linked_doc_id;
  std::optional<std::string> linked_doc_title;
  std::string created_at;
  std::string updated_at;
};

// The record's keys in the order of `to_json(Spreadsheet)`, `data` a string.
nlohmann::ordered_json to_json(const SpreadsheetText& s);

// Failures carry the step's fixed phrase ("Query spreadsheet by id",
// "Insert spreadsheet", ...).
Result<Spreadsheet> spreadsheet_get(const LocalStore& store, std::string_view id);
// The title and the stored workbook text, not parsed: for a caller that
// reads one part of a large workbook without building all of it. Fails as
// spreadsheet_get does.
Result<TitleAndData> spreadsheet_get_text(const LocalStore& store, std::string_view id);
Result<std::vector<Spreadsheet>> spreadsheet_list(const LocalStore& store);
Result<std::vector<Spreadsheet>> spreadsheet_list_by_scope(const LocalStore& store, std::string_view scope_id);
// The list of spreadsheet_list (with a scope: spreadsheet_list_by_scope),
// each workbook as its stored text; fails with the same phrases.
Result<std::vector<SpreadsheetText>> spreadsheet_list_text(const LocalStore& store,
                                                           const std::optional<std::string>& scope_id);
Result<Spreadsheet> spreadsheet_create(const LocalStore& store, std::string_view title, const nlohmann::json& data,
                                       const std::optional<std::string>& scope_id);
// Stores a spreadsheet with the given id and times (legacy import).
Result<Spreadsheet> spreadsheet_import(const LocalStore& store, std::string_view id, std::string_view title,
                                       const nlohmann::json& data, const std::optional<std::string>& scope_id,
                                       std::string_view created_at, std::string_view updated_at);
// Keeps what is not given; a link is written only with a linked_doc_id.
// With `expected_updated_at` (the updated_at the writer last saw) a
// spreadsheet stamped otherwise is left alone and the write fails with
// "Changed elsewhere: the stored spreadsheet is newer than the copy being
// saved."; the check, the write and the answer's read are one operation.
// Every write moves updated_at forward.
Result<Spreadsheet> spreadsheet_update(const LocalStore& store, std::string_view id,
                                       const std::optional<std::string>& title,
                                       const std::optional<nlohmann::json>& data,
                                       const std::optional<std::string>& linked_doc_id,
                                       const std::optional<std::string>& linked_doc_title,
                                       const std::optional<std::string>& expected_updated_at = std::nullopt);
// An update that sends only the cells written since the stored copy: `data`
// holds the workbook with the cells of each sheet named in `cell_changes`
// left out; those are the stored sheet's (the sheet of the same id), with
// each change applied (key -> cell, or null to remove the key). Otherwise as
// spreadsheet_update. The stored record stays whole. Fails with "Stored
// cells not found" when the stored workbook has no such sheet; answers the
// record with its workbook as the stored text.
Result<SpreadsheetText> spreadsheet_update_cells(const LocalStore& store, std::string_view id,
                                                 const std::optional<std::string>& title, const nlohmann::json& data,
                                                 const nlohmann::json& cell_changes,
                                                 const std::optional<std::string>& linked_doc_id,
                                                 const std::optional<std::string>& linked_doc_title,
                                                 const std::optional<std::string>& expected_updated_at);
Status spreadsheet_delete(const LocalStore& store, std::string_view id);

}  // namespace lumra::store
