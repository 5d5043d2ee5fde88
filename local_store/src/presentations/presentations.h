#pragma once
// Presentations (slides, flyers, posters): one canvas JSON document per row.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct Presentation {
  std::string id;
  std::string title;
  nlohmann::json data;  // JSON null when the stored text is not JSON
  std::optional<std::string> template_id;
  std::optional<std::string> scope_id;
  std::string created_at;
  std::string updated_at;
};

nlohmann::ordered_json to_json(const Presentation& p);

// Failures carry the step's fixed phrase ("Query presentation by id", ...).
Result<Presentation> presentation_get(const LocalStore& store, std::string_view id);
Result<std::vector<Presentation>> presentation_list(const LocalStore& store);
Result<Presentation> presentation_create(const LocalStore& store, std::string_view title, const nlohmann::json& data,
                                         const std::optional<std::string>& template_id,
                                         const std::optional<std::string>& scope_id);
// Keeps the title or data that is not given.
Result<Presentation> presentation_update(const LocalStore& store, std::string_view id,
                                         const std::optional<std::string>& title,
                                         const std::optional<nlohmann::json>& data);
// True when a presentation has the id (presentation_delete treats an
// unknown id as no error; a caller that must report it asks first).
Result<bool> presentation_exists(const LocalStore& store, std::string_view id);
Status presentation_delete(const LocalStore& store, std::string_view id);

}  // namespace lumra::store
