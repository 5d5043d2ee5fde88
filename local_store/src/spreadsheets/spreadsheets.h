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

// Failures carry the step's fixed phrase ("Query spreadsheet by id",
// "Insert spreadsheet", ...).
Result<Spreadsheet> spreadsheet_get(const LocalStore& store, std::string_view id);
// The title and the stored workbook text, not parsed: for a caller that
// reads one part of a large workbook without building all of it. Fails as
// spreadsheet_get does.
Result<TitleAndData> spreadsheet_get_text(const LocalStore& store, std::string_view id);
Result<std::vector<Spreadsheet>> spreadsheet_list(const LocalStore& store);
Result<std::vector<Spreadsheet>> spreadsheet_list_by_scope(const LocalStore& store, std::string_view scope_id);
Result<Spreadsheet> spreadsheet_create(const LocalStore& store, std::string_view title, const nlohmann::json& data,
                                       const std::optional<std::string>& scope_id);
// Stores a spreadsheet with the given id and times (legacy import).
Result<Spreadsheet> spreadsheet_import(const LocalStore& store, std::string_view id, std::string_view title,
                                       const nlohmann::json& data, const std::optional<std::string>& scope_id,
                                       std::string_view created_at, std::string_view updated_at);
// Keeps what is not given; a link is written only with a linked_doc_id.
Result<Spreadsheet> spreadsheet_update(const LocalStore& store, std::string_view id,
                                       const std::optional<std::string>& title,
                                       const std::optional<nlohmann::json>& data,
                                       const std::optional<std::string>& linked_doc_id,
                                       const std::optional<std::string>& linked_doc_title);
Status spreadsheet_delete(const LocalStore& store, std::string_view id);

}  // namespace lumra::store
