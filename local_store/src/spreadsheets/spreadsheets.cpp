/*
 * Stores spreadsheets as rows whose data column holds the workbook as JSON text, and reads them
 * back either parsed or as that text. An update merges the given title and data with the stored
 * row, checks the caller's expected time against the stored updated_at, writes, and reads the row
 * back, all under one hold of the store's lock. A cell update adds a step that rebuilds the
 * workbook from stored cells and a set of changes. Failed statements are reported as fixed phrases
 * naming the step, not with the database's own message.
 */
#include "spreadsheets/spreadsheets.h"

#include <algorithm>

#include "store/ids.h"
#include "store/json_document.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"
#include "store/write_stamp.h"

namespace lumra::store {

namespace {

// Both row readers below use these columns by position, so the list and the two readers must
// change together. The trailing space lets a WHERE or ORDER BY follow.
constexpr const char* kSpreadsheetColumns =
    "SELECT id, title, data, scope_id, linked_doc_id, linked_doc_title, created_at, updated_at FROM spreadsheets ";

// Data that does not parse becomes null instead of an error, so one damaged workbook does not
// block a whole list. A column that cannot be read as its type does fail the row.
Result<Spreadsheet> read_spreadsheet(const Stmt& s) {
  Row r(s);
  Spreadsheet sh{r.text(0),     r.text(1),     parse_json_or(r.text(2), nullptr), r.opt_text(3),
                 r.opt_text(4), r.opt_text(5), r.text(6),                         r.text(7)};
  if (!r.ok()) return fail(r.error());
  return sh;
}

Result<SpreadsheetText> read_spreadsheet_text(const Stmt& s) {
  Row r(s);
  SpreadsheetText sh{r.text(0), r.text(1), r.text(2), r.opt_text(3), r.opt_text(4), r.opt_text(5), r.text(6), r.text(7)};
  if (!r.ok()) return fail(r.error());
  return sh;
}

// Shared by the list functions, with Record and read choosing the parsed or the text form. The
// where text is joined to the statement, so it must be a fixed string of the code, end in a space
// unless empty, and contain ?1 exactly when scope_id is given.
template <class Record, class Read>
Result<std::vector<Record>> list_where(const LocalStore& store, const char* where,
                                       const std::optional<std::string>& scope_id, const char* prepare_phrase,
                                       Read&& read) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<Record>> {
    auto st = Stmt::prepare(db, std::string(kSpreadsheetColumns) + where + "ORDER BY updated_at DESC");
    if (!st) return fail(prepare_phrase);
    if (scope_id) st->bind(1, *scope_id);
    auto rows = collect<Record>(*st, read);
    if (!rows) return fail("Collect rows");
    return rows;
  });
}

// Writes a new row and returns the sheet passed in, without reading it back. The link columns are
// not in the statement, so callers must pass a sheet without a link for the answer to match the
// row; both do.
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

// Needs the lock to be held by the caller; spreadsheet_update uses it for its read-back. A missing
// row and an unreadable one give the same phrase, so callers cannot tell them apart.
Result<Spreadsheet> get_locked(sqlite3* db, std::string_view id) {
  auto st = Stmt::prepare(db, std::string(kSpreadsheetColumns) + "WHERE id = ?1");
  if (!st) return fail("Query spreadsheet by id");
  st->bind(1, id);
  auto sheet = first<Spreadsheet>(*st, read_spreadsheet);
  if (!sheet) return fail("Query spreadsheet by id");
  return sheet;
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

// Here data is a JSON string and not a nested value: the stored text {"a":1} comes out as
// "{\"a\":1}", and the receiver has to parse it a second time.
nlohmann::ordered_json to_json(const SpreadsheetText& s) {
  return {{"id", s.id},
          {"title", s.title},
          {"data", s.data},
          {"scope_id", json_or_null(s.scope_id)},
          {"linked_doc_id", json_or_null(s.linked_doc_id)},
          {"linked_doc_title", json_or_null(s.linked_doc_title)},
          {"created_at", s.created_at},
          {"updated_at", s.updated_at}};
}

Result<Spreadsheet> spreadsheet_get(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) { return get_locked(db, id); });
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
  return list_where<Spreadsheet>(store, "", std::nullopt, "Prepare list query", read_spreadsheet);
}

Result<std::vector<Spreadsheet>> spreadsheet_list_by_scope(const LocalStore& store, std::string_view scope_id) {
  return list_where<Spreadsheet>(store, "WHERE scope_id = ?1 ", std::string(scope_id), "Prepare scope query",
                                 read_spreadsheet);
}

Result<std::vector<SpreadsheetText>> spreadsheet_list_text(const LocalStore& store,
                                                           const std::optional<std::string>& scope_id) {
  if (!scope_id) return list_where<SpreadsheetText>(store, "", std::nullopt, "Prepare list query", read_spreadsheet_text);
  return list_where<SpreadsheetText>(store, "WHERE scope_id = ?1 ", scope_id, "Prepare scope query",
                                     read_spreadsheet_text);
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
  // Unlike in a create, the id and both times come from the caller and are stored as given. The
  // write is a plain INSERT, so it does not overwrite a row that already exists.
  return insert(store,
                {std::string(id), std::string(title), data, scope_id, std::nullopt, std::nullopt,
                 std::string(created_at), std::string(updated_at)},
                data, "Import spreadsheet");
}

namespace {

// The write of an update once its title and data are settled: the stamp
// check and the row write, under the caller's lock.
Status write_update(sqlite3* db, std::string_view id, const TitleAndData& merged,
                    const std::optional<std::string>& linked_doc_id,
                    const std::optional<std::string>& linked_doc_title,
                    const std::optional<std::string>& expected_updated_at) {
  // Fetching the stored time also proves that the row exists: an UPDATE for an unknown id would
  // match nothing and still succeed.
  auto stamp = Stmt::prepare(db, "SELECT updated_at FROM spreadsheets WHERE id = ?1");
  if (!stamp) return fail("Fetch current spreadsheet");
  stamp->bind(1, id);
  if (!stamp->first_row()) return fail("Fetch current spreadsheet");
  auto stored = stamp->text(0);
  if (!stored) return fail("Fetch current spreadsheet");
  // The result becomes the new updated_at, and an error goes to the caller unchanged. The check
  // still holds at the write below because the lock is not released in between.
  auto now = stamp_checked_write(*stored, expected_updated_at, "spreadsheet");
  if (!now) return fail(now.error());
  // A link is written as a pair. An id without a title stores an empty title, and a title without
  // an id is not used: the stored link then stays as it was.
  if (linked_doc_id) {
    auto st = Stmt::prepare(db,
                            "UPDATE spreadsheets SET title = ?1, data = ?2, linked_doc_id = ?3, "
                            "linked_doc_title = ?4, updated_at = ?5 WHERE id = ?6");
    if (!st) return fail("Update spreadsheet with doc link");
    st->bind(1, merged.title).bind(2, merged.data).bind(3, *linked_doc_id).bind(4, linked_doc_title.value_or(""));
    st->bind(5, *now).bind(6, id);
    if (!st->run()) return fail("Update spreadsheet with doc link");
  } else {
    auto st = Stmt::prepare(db, "UPDATE spreadsheets SET title = ?1, data = ?2, updated_at = ?3 WHERE id = ?4");
    if (!st) return fail("Update spreadsheet");
    st->bind(1, merged.title).bind(2, merged.data).bind(3, *now).bind(4, id);
    if (!st->run()) return fail("Update spreadsheet");
  }
  return {};
}

constexpr const char* kCellsNotFound = "Stored cells not found";

// `data` with the cells of each sheet named in `changes` (and given without
// cells) taken from the stored workbook of `stored_text`, each change applied.
Result<std::string> patched_workbook(const std::string& stored_text, nlohmann::json data,
                                     const nlohmann::json& changes) {
  // The order of the tests matters: data["sheets"] would add a missing key to an object, and would
  // throw on a value such as an array.
  if (!changes.is_object() || !data.is_object() || !data.contains("sheets") || !data["sheets"].is_array()) {
    return fail("Cell changes need a workbook with sheets");
  }
  auto stored = nlohmann::json::parse(stored_text, nullptr, false);
  if (stored.is_discarded() || !stored.is_object() || !stored.contains("sheets") || !stored["sheets"].is_array()) {
    return fail(kCellsNotFound);
  }
  auto& stored_sheets = stored["sheets"];
  for (auto& sheet : data["sheets"]) {
    // A sheet that brings its own cells is kept as given, even when changes names it. One without
    // an entry in changes is kept as given too and gets no cells here; an empty object as its
    // entry copies the stored cells unchanged.
    if (!sheet.is_object() || sheet.contains("cells") || !sheet.contains("id") || !sheet["id"].is_string()) continue;
    auto change = changes.find(sheet["id"].get<std::string>());
    if (change == changes.end()) continue;
    auto from = std::find_if(stored_sheets.begin(), stored_sheets.end(), [&](const nlohmann::json& s) {
      return s.is_object() && s.contains("id") && s["id"] == sheet["id"];
    });
    if (from == stored_sheets.end() || !from->contains("cells") || !(*from)["cells"].is_object() ||
        !change->is_object()) {
      return fail(kCellsNotFound);
    }
    // Moving the cells out avoids a copy and leaves null behind, so a second sheet with the same
    // id in data finds no cells object and fails the test above.
    nlohmann::json cells = std::move((*from)["cells"]);
    for (auto it = change->begin(); it != change->end(); ++it) {
      // A null removes the cell and any other value sets it. Stored {"A1":1,"B1":2} with the
      // change {"A1":null,"C1":3} gives {"B1":2,"C1":3}; removing a cell that is not there does
      // nothing.
      if (it->is_null()) cells.erase(it.key());
      else cells[it.key()] = *it;
    }
    sheet["cells"] = std::move(cells);
  }
  auto text = json_text(data);
  if (!text) return fail("Serialize data");
  return std::move(*text);
}

Result<SpreadsheetText> get_text_locked(sqlite3* db, std::string_view id) {
  auto st = Stmt::prepare(db, std::string(kSpreadsheetColumns) + "WHERE id = ?1");
  if (!st) return fail("Query spreadsheet by id");
  st->bind(1, id);
  auto sheet = first<SpreadsheetText>(*st, read_spreadsheet_text);
  if (!sheet) return fail("Query spreadsheet by id");
  return sheet;
}

}  // namespace

Result<Spreadsheet> spreadsheet_update(const LocalStore& store, std::string_view id,
                                       const std::optional<std::string>& title,
                                       const std::optional<nlohmann::json>& data,
                                       const std::optional<std::string>& linked_doc_id,
                                       const std::optional<std::string>& linked_doc_title,
                                       const std::optional<std::string>& expected_updated_at) {
  // The check, the write and the read-back share one lock: the answer's
  // updated_at belongs to this write's row, never to a later writer's.
  return with_lock(store, [&](sqlite3* db) -> Result<Spreadsheet> {
    // A title or data that is not given is filled from the stored row, so the UPDATE can set both
    // columns in either case.
    auto merged = merge_title_and_data(db, "SELECT title, data FROM spreadsheets WHERE id = ?1", id, title, data,
                                       "Fetch current spreadsheet");
    if (!merged) return fail(merged.error());
    if (auto written = write_update(db, id, *merged, linked_doc_id, linked_doc_title, expected_updated_at); !written) {
      return fail(written.error());
    }
    return get_locked(db, id);
  });
}

Result<SpreadsheetText> spreadsheet_update_cells(const LocalStore& store, std::string_view id,
                                                 const std::optional<std::string>& title, const nlohmann::json& data,
                                                 const nlohmann::json& cell_changes,
                                                 const std::optional<std::string>& linked_doc_id,
                                                 const std::optional<std::string>& linked_doc_title,
                                                 const std::optional<std::string>& expected_updated_at) {
  return with_lock(store, [&](sqlite3* db) -> Result<SpreadsheetText> {
    // Passing no data makes the merge return the stored workbook text, which the patch needs as
    // its base. Under the lock no other writer of this store can change the row before the patched
    // text is written.
    auto merged = merge_title_and_data(db, "SELECT title, data FROM spreadsheets WHERE id = ?1", id, title,
                                       std::nullopt, "Fetch current spreadsheet");
    if (!merged) return fail(merged.error());
    // The patch runs before the time check in write_update, so with both an outdated time and
    // missing cells the caller sees the cells error. Either way the row is untouched.
    auto patched = patched_workbook(merged->data, data, cell_changes);
    if (!patched) return fail(patched.error());
    merged->data = std::move(*patched);
    if (auto written = write_update(db, id, *merged, linked_doc_id, linked_doc_title, expected_updated_at); !written) {
      return fail(written.error());
    }
    return get_text_locked(db, id);
  });
}

Status spreadsheet_delete(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto st = Stmt::prepare(db, "DELETE FROM spreadsheets WHERE id = ?1");
    if (!st) return fail("Delete spreadsheet");
    st->bind(1, id);
    // Deleting an id without a row runs without error and reports success.
    if (!st->run()) return fail("Delete spreadsheet");
    return {};
  });
}

}  // namespace lumra::store
