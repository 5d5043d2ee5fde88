#include "spreadsheets/spreadsheets.h"

#include "store/ids.h"
#include "store/json_document.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"

namespace lumra::store {

namespace {

constexpr const char* kSpreadsheetColumns =
    "SELECT id, title, data, scope_id, linked_doc_id, linked_doc_title, created_at, updated_at FROM spreadsheets ";

Result<Spreadsheet> read_spreadsheet(const Stmt& s) {
  Row r(s);
  Spreadsheet sh{r.text(0),     r.text(1),     parse_json_or(r.text(2), nullptr), r.opt_text(3),
                 r.opt_text(4), r.opt_text(5), r.text(6),                         r.text(7)};
  if (!r.ok()) return fail(r.error());
  return sh;
}

Result<std::vector<Spreadsheet>> list_where(const LocalStore& store, const char* where,
                                            const std::optional<std::string>& scope_id, const char* prepare_phrase) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<Spreadsheet>> {
    auto st = Stmt::prepare(db, std::string(kSpreadsheetColumns) + where + "ORDER BY updated_at DESC");
    if (!st) return fail(prepare_phrase);
    if (scope_id) st->bind(1, *scope_id);
    auto rows = collect<Spreadsheet>(*st, read_spreadsheet);
    if (!rows) return fail("Collect rows");
    return rows;
  });
}

Result<Spreadsheet> insert(const LocalStore& store, Spreadsheet sheet, const nlohmann::json& data,
                           const char* insert_phrase) {
  return with_lock(store, [&](sqlite3* db) -> Result<Spreadsheet> {
    auto text = json_text(data);
    if (!text) return fail("Serialize spreadsheet data");
    auto st = Stmt::prepare(db,
                            "INSERT INTO spreadsheets (id, title, data, scope_id, created_at, updated_at) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!st) return fail(insert_phrase);
    st->bind(1, sheet.id).bind(2, sheet.title).bind(3, *text).bind(4, sheet.scope_id);
    st->bind(5, sheet.created_at).bind(6, sheet.updated_at);
    if (!st->run()) return fail(insert_phrase);
    return sheet;
  });
}

}  // namespace

nlohmann::ordered_json to_json(const Spreadsheet& s) {
  return {{"id", s.id},
          {"title", s.title},
          {"data", nlohmann::ordered_json(s.data)},
          {"scope_id", json_or_null(s.scope_id)},
          {"linked_doc_id", json_or_null(s.linked_doc_id)},
          {"linked_doc_title", json_or_null(s.linked_doc_title)},
          {"created_at", s.created_at},
          {"updated_at", s.updated_at}};
}

Result<Spreadsheet> spreadsheet_get(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Result<Spreadsheet> {
    auto st = Stmt::prepare(db, std::string(kSpreadsheetColumns) + "WHERE id = ?1");
    if (!st) return fail("Query spreadsheet by id");
    st->bind(1, id);
    auto sheet = first<Spreadsheet>(*st, read_spreadsheet);
    if (!sheet) return fail("Query spreadsheet by id");
    return sheet;
  });
}

Result<TitleAndData> spreadsheet_get_text(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Result<TitleAndData> {
    auto st = Stmt::prepare(db, "SELECT title, data FROM spreadsheets WHERE id = ?1");
    if (!st) return fail("Query spreadsheet by id");
    st->bind(1, id);
    if (!st->first_row()) return fail("Query spreadsheet by id");
    auto title = st->text(0);
    auto data = st->text(1);
    if (!title || !data) return fail("Query spreadsheet by id");
    return TitleAndData{std::move(*title), std::move(*data)};
  });
}

Result<std::vector<Spreadsheet>> spreadsheet_list(const LocalStore& store) {
  return list_where(store, "", std::nullopt, "Prepare list query");
}

Result<std::vector<Spreadsheet>> spreadsheet_list_by_scope(const LocalStore& store, std::string_view scope_id) {
  return list_where(store, "WHERE scope_id = ?1 ", std::string(scope_id), "Prepare scope query");
}

Result<Spreadsheet> spreadsheet_create(const LocalStore& store, std::string_view title, const nlohmann::json& data,
                                       const std::optional<std::string>& scope_id) {
  std::string now = now_rfc3339();
  return insert(store, {new_id(), std::string(title), data, scope_id, std::nullopt, std::nullopt, now, now}, data,
                "Insert spreadsheet");
}

Result<Spreadsheet> spreadsheet_import(const LocalStore& store, std::string_view id, std::string_view title,
                                       const nlohmann::json& data, const std::optional<std::string>& scope_id,
                                       std::string_view created_at, std::string_view updated_at) {
  return insert(store,
                {std::string(id), std::string(title), data, scope_id, std::nullopt, std::nullopt,
                 std::string(created_at), std::string(updated_at)},
                data, "Import spreadsheet");
}

Result<Spreadsheet> spreadsheet_update(const LocalStore& store, std::string_view id,
                                       const std::optional<std::string>& title,
                                       const std::optional<nlohmann::json>& data,
                                       const std::optional<std::string>& linked_doc_id,
                                       const std::optional<std::string>& linked_doc_title) {
  std::string now = now_rfc3339();
  auto written = with_lock(store, [&](sqlite3* db) -> Status {
    auto merged = merge_title_and_data(db, "SELECT title, data FROM spreadsheets WHERE id = ?1", id, title, data,
                                       "Fetch current spreadsheet");
    if (!merged) return fail(merged.error());
    const std::string& new_title = merged->title;
    const std::string& new_data = merged->data;
    if (linked_doc_id) {
      auto st = Stmt::prepare(db,
                              "UPDATE spreadsheets SET title = ?1, data = ?2, linked_doc_id = ?3, "
                              "linked_doc_title = ?4, updated_at = ?5 WHERE id = ?6");
      if (!st) return fail("Update spreadsheet with doc link");
      st->bind(1, new_title).bind(2, new_data).bind(3, *linked_doc_id).bind(4, linked_doc_title.value_or(""));
      st->bind(5, now).bind(6, id);
      if (!st->run()) return fail("Update spreadsheet with doc link");
    } else {
      auto st = Stmt::prepare(db, "UPDATE spreadsheets SET title = ?1, data = ?2, updated_at = ?3 WHERE id = ?4");
      if (!st) return fail("Update spreadsheet");
      st->bind(1, new_title).bind(2, new_data).bind(3, now).bind(4, id);
      if (!st->run()) return fail("Update spreadsheet");
    }
    return {};
  });
  if (!written) return fail(written.error());
  return spreadsheet_get(store, id);
}

Status spreadsheet_delete(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto st = Stmt::prepare(db, "DELETE FROM spreadsheets WHERE id = ?1");
    if (!st) return fail("Delete spreadsheet");
    st->bind(1, id);
    if (!st->run()) return fail("Delete spreadsheet");
    return {};
  });
}

}  // namespace lumra::store
