/*
 * Matches the content type by prefix, so parameters after it still mean bytes, and handles an
 * empty body before parsing, as empty text is not valid JSON.
 */
#include "bridge/ipc_body.h"

#include "common/bounded_json.h"

namespace lumra::bridge {

Result<dispatch::Payload> read_ipc_payload(std::string_view content_type, std::string body) {
  if (content_type.starts_with("application/octet-stream")) return dispatch::Payload::bytes(std::move(body));
  if (body.empty()) return dispatch::Payload{};
  auto parsed = common::parse_bounded(body);
  if (!parsed) return fail("invalid JSON body: " + common::describe_parse_error(parsed.error));
  return dispatch::Payload::json(std::move(parsed.value));
}

}  // namespace lumra::bridge
