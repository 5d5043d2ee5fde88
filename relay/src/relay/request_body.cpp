/*
 * Parses a chat request's body into an object, or into a refusal with its status.
 */
#include "relay/request_body.h"

#include "common/bounded_json.h"

namespace lumra::relay {

std::expected<Json, Refusal> read_request_body(std::string_view text) {
  auto parsed = common::parse_bounded<Json>(text);
  if (parsed.error == common::ParseError::kTooDeep)
    return std::unexpected(Refusal{400, "request body is " + common::describe_parse_error(parsed.error)});
  if (!parsed) return std::unexpected(Refusal{500, "request body is not valid JSON"});
  if (!parsed.value.is_object()) return std::unexpected(Refusal{500, "request body must be a JSON object"});
  // Without the move the body would be copied, since a member of a local is not moved implicitly.
  return std::move(parsed.value);
}

}  // namespace lumra::relay
