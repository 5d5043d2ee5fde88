#pragma once
// Research history: the web searches and page readings of the assistant.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct ResearchEntry {
  std::string id;
  std::string kind;  // "search" or "reading"
  std::optional<std::string> scope_id;
  std::string query;
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> snippet;
  bool saved = false;
  std::vector<std::string> tags;
  std::string created_at;
};

nlohmann::ordered_json to_json(const ResearchEntry& e);

// The entry as built; its stored created_at is the database's own time.
Result<ResearchEntry> research_add(const LocalStore& store, std::string_view kind,
                                   const std::optional<std::string>& scope_id, std::string_view query,
                                   const std::optional<std::string>& url, const std::optional<std::string>& title,
                                   const std::optional<std::string>& snippet);
// No kind: every kind; no project: entries of every project and of none.
Result<std::vector<ResearchEntry>> research_list(const LocalStore& store, const std::optional<std::string>& kind,
                                                 const std::optional<std::string>& scope_id, bool only_saved,
                                                 std::uint32_t limit);
// True when a research entry has the id (research_save treats an unknown
// id as no error; a caller that must report it asks first).
Result<bool> research_exists(const LocalStore& store, std::string_view id);
// Marks saved; project and tags are replaced only when given.
Status research_save(const LocalStore& store, std::string_view id, const std::optional<std::string>& scope_id,
                     const std::optional<std::vector<std::string>>& tags);
Status research_delete(const LocalStore& store, std::string_view id);

}  // namespace lumra::store
