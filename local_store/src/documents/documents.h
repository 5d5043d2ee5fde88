#pragma once
// Documents: the user's long texts (usually editor HTML), searchable whole
// and by chunks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct Document {
  std::string id;
  std::string title;
  std::string doc_type;
  std::string status;
  std::string content;
  std::optional<std::string> scope_id;
  std::vector<std::string> tags;
  nlohmann::json metadata = nlohmann::json::object();
  std::string created_at;
  std::string updated_at;
};

struct DocumentSummary {
  std::string id;
  std::string title;
  std::string doc_type;
  std::string status;
  std::uint64_t size_bytes = 0;  // UTF-8 bytes of the body
  std::optional<std::string> scope_id;
  std::string updated_at;
};

nlohmann::ordered_json to_json(const Document& d);
nlohmann::ordered_json to_json(const DocumentSummary& d);

// Creates a 'draft' document and its retrieval chunks (a chunking failure
// is not reported).
Result<Document> doc_create(const LocalStore& store, std::string_view title, std::string_view doc_type,
                            std::string_view content, const std::optional<std::string>& scope_id);
// Unknown id: "Query returned no rows".
Result<Document> doc_get(const LocalStore& store, std::string_view id);
// Unknown id: "document '<id>' does not exist — look up the real document_id
// with list_documents before editing"; nothing is written. With
// `expected_updated_at` (the updated_at the writer last saw) a document
// stamped otherwise is left alone and the write fails with "Changed
// elsewhere: the stored document is newer than the copy being saved."; the
// check and the write are one operation. Every write moves updated_at
// forward.
Result<Document> doc_update(const LocalStore& store, std::string_view id, const std::optional<std::string>& title,
                            const std::optional<std::string>& content, const std::optional<std::string>& status,
                            const std::optional<std::string>& expected_updated_at = std::nullopt);
// True when a document has the id (doc_delete treats an unknown id as no
// error; a caller that must report it asks first).
Result<bool> doc_exists(const LocalStore& store, std::string_view id);
// Deletes the document with its chunks; an unknown id is no error.
Status doc_delete(const LocalStore& store, std::string_view id);
// Newest first; with a project, only that project's documents.
Result<std::vector<DocumentSummary>> doc_list(const LocalStore& store, const std::optional<std::string>& scope_id);

}  // namespace lumra::store
