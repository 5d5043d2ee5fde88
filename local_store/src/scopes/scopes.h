#pragma once
// Projects ("scopes"): they group notes, documents, conversations, research,
// spreadsheets and presentations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct Scope {
  std::string id;
  std::string name;
  std::string description;
  std::string domain;
  std::string scope_type;
  std::optional<std::string> parent_id;
  std::optional<std::string> model_context;
  bool research_enabled = false;
  std::string status;
  nlohmann::json metadata = nlohmann::json::object();
  std::string created_at;
  std::string updated_at;
};

nlohmann::ordered_json to_json(const Scope& s);

// The fields scope_update may change; unset ones stay.
struct ScopeChanges {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> domain;
  std::optional<std::string> model_context;
  std::optional<bool> research_enabled;
  std::optional<std::string> status;
};

// Newest change first, every type.
Result<std::vector<Scope>> scope_list(const LocalStore& store);
Result<Scope> scope_create(const LocalStore& store, std::string_view name, std::string_view description,
                           std::string_view domain, const std::optional<std::string>& scope_type,
                           const std::optional<std::string>& parent_id,
                           const std::optional<std::string>& model_context);
// Detaches everything that belonged to the project and deletes its task
// list; an unknown id is no error.
Status scope_delete(const LocalStore& store, std::string_view id);
// All given fields or none are written; unknown id: "Query returned no rows".
Result<Scope> scope_update(const LocalStore& store, std::string_view id, const ScopeChanges& changes);
Result<std::int64_t> scope_doc_count(const LocalStore& store, std::string_view scope_id);
// Unknown id: "Query returned no rows".
Result<Scope> scope_get(const LocalStore& store, std::string_view id);

}  // namespace lumra::store
