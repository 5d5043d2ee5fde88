#pragma once
// The database layout: table batches in creation order and the full-text
// tables with the triggers that keep them in step with their sources.
#include <string_view>
#include <vector>

namespace lumra::store::schema {

// One "CREATE TABLE IF NOT EXISTS" batch per table, in creation order.
const std::vector<std::string_view>& table_batches();

// content_chunks is created with its full-text table.
extern const std::string_view kChunksTable;

struct FtsTable {
  std::string_view name;       // e.g. documents_fts
  std::string_view source;     // e.g. documents
  std::string_view id_column;  // e.g. doc_id
  std::string_view create;     // CREATE VIRTUAL TABLE ...
  std::vector<std::string_view> triggers;  // name/SQL pairs: {name, sql, name, sql, ...}
};

// documents_fts, notes_fts, content_chunks_fts in rebuild order.
const std::vector<FtsTable>& fts_tables();

}  // namespace lumra::store::schema
