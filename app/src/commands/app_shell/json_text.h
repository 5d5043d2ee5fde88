#pragma once
// Reading JSON that comes from outside (the application's own files, the
// update feed): nesting is bounded by the one reader for outside JSON, so
// a hostile file cannot cost more than its size, and the reader's message
// names the line and column.
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/result.h"

namespace lumra::app_shell {

// The parsed value; the error is the reader's message ("parse error at
// line 1, column 2: ...") or "JSON nested deeper than 512 levels".
Result<nlohmann::json> parse_json_text(std::string_view text);

}  // namespace lumra::app_shell
