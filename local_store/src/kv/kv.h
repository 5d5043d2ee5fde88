#pragma once
// Settings and interface state: any JSON value under (namespace, key).
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

// Absent when the pair has no row. A database failure is an error (a
// locked file must not read as "unset"), and so is a stored text that is
// not JSON (the parser's message).
Result<std::optional<nlohmann::json>> kv_get(const LocalStore& store, std::string_view ns, std::string_view key);

// Stores the value's compact JSON text (a string keeps its quotes).
Status kv_set(const LocalStore& store, std::string_view ns, std::string_view key, const nlohmann::json& value);

}  // namespace lumra::store
