#pragma once
// A project's task list: one JSON value per project, stored whole.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

// None when the project never stored a list. Failures: "Query project
// tasks", "Parse stored project tasks".
Result<std::optional<nlohmann::json>> project_tasks_get(const LocalStore& store, std::string_view scope_id);

// Inserts or replaces the list. Failures: "Serialize project tasks",
// "Upsert project tasks" (also for an unknown project).
Status project_tasks_set(const LocalStore& store, std::string_view scope_id, const nlohmann::json& tasks);

}  // namespace lumra::store
