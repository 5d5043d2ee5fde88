#pragma once
// Reading a chat request's body: a JSON object, nested at most 512 levels
// deep (deeper text is refused before any of it is built, since building,
// copying or forwarding it recurses once per level).
#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

#include "relay/request_checks.h"

namespace lumra::relay {

using Json = nlohmann::ordered_json;

// The body as a JSON object, or the status and plain-text reason to answer:
// 400 for nesting past the limit, 500 for text that is not a JSON object.
std::expected<Json, Refusal> read_request_body(std::string_view text);

}  // namespace lumra::relay
