#pragma once
// Notes: the user's free-text items, searchable whole and by chunks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct Note {
  std::string id;
  std::string title;
  std::string content;
  std::vector<std::string> tags;
  bool pinned = false;
  std::optional<std::string> scope_id;
  std::string created_at;
  std::string updated_at;
};

struct NoteSummary {
  std::string id;
  std::string title;
  std::string preview;  // the first 120 characters of the body
  bool pinned = false;
  std::optional<std::string> scope_id;
  std::string updated_at;
};

nlohmann::ordered_json to_json(const Note& n);
nlohmann::ordered_json to_json(const NoteSummary& n);

// Creates the note and its retrieval chunks (a chunking failure is not
// reported and leaves the note created).
Result<Note> note_create(const LocalStore& store, std::string_view title, std::string_view content,
                         const std::optional<std::string>& scope_id);
// Unknown id: "Query returned no rows".
Result<Note> note_get(const LocalStore& store, std::string_view id);
// Writes the given fields and re-chunks a new body; an unknown id writes
// nothing and fails with "Query returned no rows". With
// `expected_updated_at` (the updated_at the writer last saw) a note stamped
// otherwise is left alone and the write fails with "Changed elsewhere: the
// stored note is newer than the copy being saved."; the check and the write
// are one operation. Every write moves updated_at forward.
Result<Note> note_update(const LocalStore& store, std::string_view id, const std::optional<std::string>& title,
                         const std::optional<std::string>& content,
                         const std::optional<std::string>& expected_updated_at = std::nullopt);
Result<Note> note_set_scope(const LocalStore& store, std::string_view id, const std::optional<std::string>& scope_id);
// Answers the new pin flag; updated_at stays.
Result<bool> note_toggle_pin(const LocalStore& store, std::string_view id);
// Deletes the note with its chunks; an unknown id is no error.
Status note_delete(const LocalStore& store, std::string_view id);
// Pinned first, then newest; with a project, its notes and those of none.
Result<std::vector<NoteSummary>> note_list(const LocalStore& store, std::uint32_t limit,
                                           const std::optional<std::string>& scope_id);
// FTS5 query over title and body, best first, at most 50.
Result<std::vector<NoteSummary>> note_search(const LocalStore& store, std::string_view query);

}  // namespace lumra::store
