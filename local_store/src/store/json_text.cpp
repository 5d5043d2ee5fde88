/*
 * Converts between JSON values and their text, turning parser and serializer failures into a
 * Result, a fallback or an empty list. The parsing functions all go through parse_bounded, so its
 * limits hold for each.
 */
#include "store/json_text.h"

#include "common/bounded_json.h"

namespace lumra::store {

Result<std::string> json_text(const nlohmann::json& value) {
  try {
    // dump() throws when a string holds invalid UTF-8.
    return value.dump();
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

Result<nlohmann::json> parse_json(std::string_view text) {
  auto parsed = common::parse_bounded(text);
  if (parsed) return std::move(parsed.value);
  if (parsed.error == common::ParseError::kTooDeep) return fail("JSON " + common::describe_parse_error(parsed.error));
  return fail(parsed.message);
}

nlohmann::json parse_json_or(std::string_view text, nlohmann::json fallback) {
  auto parsed = common::parse_bounded(text);
  // The fallback covers any parse failure, and the reason is dropped.
  if (!parsed) return fallback;
  return std::move(parsed.value);
}

std::vector<std::string> parse_string_list(std::string_view text) {
  const nlohmann::json v = common::parse_bounded(text).value;
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& item : v) {
    // One item of another type voids the whole list: ["a",1] gives an empty list, not "a".
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

nlohmann::ordered_json json_or_null(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

}  // namespace lumra::store
