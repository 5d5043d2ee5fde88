/*
 * Works out what an update will store by laying the given values over the current row; it writes
 * nothing itself, so the caller must hold the lock until its own write is done.
 */
#include "store/json_document.h"

#include "store/json_text.h"
#include "store/sqlite.h"

namespace lumra::store {

Result<TitleAndData> merge_title_and_data(sqlite3* db, std::string_view select_sql, std::string_view id,
                                          const std::optional<std::string>& title,
                                          const std::optional<nlohmann::json>& data, std::string_view fetch_phrase) {
  auto cur = Stmt::prepare(db, select_sql);
  if (!cur) return fail(std::string(fetch_phrase));
  cur->bind(1, id);
  if (!cur->first_row()) return fail(std::string(fetch_phrase));
  auto cur_title = cur->text(0);
  auto cur_data = cur->text(1);
  // Both columns must be readable as text, even when the caller replaces both values.
  if (!cur_title || !cur_data) return fail(std::string(fetch_phrase));
  TitleAndData merged{title ? *title : *cur_title, std::move(*cur_data)};
  if (data) {
    auto text = json_text(*data);
    if (!text) return fail("Serialize data");
    merged.data = std::move(*text);
  }
  return merged;
}

}  // namespace lumra::store
