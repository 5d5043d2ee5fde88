#pragma once
// JSON-valued columns: written compact with object keys in byte order
// (nlohmann::json keeps objects sorted), read with a per-column fallback.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace lumra::store {

// Compact text of `value`; fails (for example on invalid UTF-8) with the
// JSON library's message.
Result<std::string> json_text(const nlohmann::json& value);

// Parses `text`, nested no deeper than any JSON from outside; fails with
// the JSON library's message or "JSON nested deeper than 512 levels".
Result<nlohmann::json> parse_json(std::string_view text);

// Parses `text`, answering `fallback` when it is not valid JSON (or
// nested too deep).
nlohmann::json parse_json_or(std::string_view text, nlohmann::json fallback);

// The text, or JSON null when there is none (an optional column in a
// record's JSON form).
nlohmann::ordered_json json_or_null(const std::optional<std::string>& value);

// A JSON array of strings; anything else reads as an empty list.
std::vector<std::string> parse_string_list(std::string_view text);

}  // namespace lumra::store
