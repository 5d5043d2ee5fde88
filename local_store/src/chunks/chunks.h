#pragma once
// Retrieval chunks of notes and documents and the three library searches.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct ContentChunk {
  std::string id;
  std::string source_id;
  std::string source_type;  // "note" or "document"
  std::int32_t chunk_index = 0;
  std::string title;
  std::string content;
  std::string created_at;
};

struct NoteRagHit {
  std::string id;
  std::string title;
  std::string snippet;
  std::string updated_at;
};

struct DocRagHit {
  std::string id;
  std::string title;
  std::string doc_type;
  std::string snippet;
  std::string updated_at;
};

nlohmann::ordered_json to_json(const ContentChunk& c);
nlohmann::ordered_json to_json(const NoteRagHit& h);
nlohmann::ordered_json to_json(const DocRagHit& h);

// Replaces the source's chunks with those of `content`, all at once: a
// failure leaves the earlier chunks. Blank content changes nothing and
// answers an empty list.
Result<std::vector<ContentChunk>> ingest_chunks(const LocalStore& store, std::string_view source_id,
                                                std::string_view source_type, std::string_view title,
                                                std::string_view content);

// FTS5 query text (bound, never part of the SQL), best match first.
Result<std::vector<ContentChunk>> chunk_search(const LocalStore& store, std::string_view query,
                                               std::uint32_t limit);
Result<std::vector<NoteRagHit>> note_search_rag(const LocalStore& store, std::string_view query);
Result<std::vector<DocRagHit>> doc_search_rag(const LocalStore& store, std::string_view query);
// The same searches with the match expression and the words the snippets
// centre on given apart, for a query that was quoted (fts5_quote_terms)
// before it reached the engine.
Result<std::vector<NoteRagHit>> note_search_rag(const LocalStore& store, std::string_view match,
                                                std::string_view snippet_words);
Result<std::vector<DocRagHit>> doc_search_rag(const LocalStore& store, std::string_view match,
                                              std::string_view snippet_words);

namespace detail {
// For record operations that already hold the lock and run inside a
// transaction or savepoint of their own.
Result<std::vector<ContentChunk>> ingest_chunks_locked(sqlite3* db, std::string_view source_id,
                                                       std::string_view source_type, std::string_view title,
                                                       std::string_view content);
Status delete_chunks_locked(sqlite3* db, std::string_view source_id, std::string_view source_type);
// Brings a note's or document's chunks in line with its new body inside the
// caller's transaction: a blank body drops them, any other is re-chunked. A
// chunking failure is rolled back on its own and not reported, so the
// record's own write still goes through.
void rechunk_locked(sqlite3* db, std::string_view source_id, std::string_view source_type, std::string_view title,
                    std::string_view content);
// Runs `delete_sql` (the record's row by id as ?1) and drops the record's
// chunks in one transaction, or the library search would still quote a
// record the user deleted. An unknown id is no error.
Status delete_with_chunks_locked(sqlite3* db, std::string_view delete_sql, std::string_view source_id,
                                 std::string_view source_type);
}  // namespace detail

}  // namespace lumra::store
