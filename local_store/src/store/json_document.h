#pragma once
// Rows that hold one JSON document and a title (a presentation's canvas, a
// spreadsheet's workbook): the part of an update they share.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

struct sqlite3;

namespace lumra::store {

struct TitleAndData {
  std::string title;
  std::string data;  // JSON text
};

// What an update writes: the given title and data, else those stored (the
// stored data text kept byte for byte). `select_sql` reads title and data by
// id (?1). Fails with `fetch_phrase` when the row cannot be read and with
// "Serialize data" when the new data has no JSON text. Needs the store lock.
Result<TitleAndData> merge_title_and_data(sqlite3* db, std::string_view select_sql, std::string_view id,
                                          const std::optional<std::string>& title,
                                          const std::optional<nlohmann::json>& data, std::string_view fetch_phrase);

}  // namespace lumra::store
