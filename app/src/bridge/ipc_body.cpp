#include "bridge/ipc_body.h"

#include "common/bounded_json.h"

namespace lumra::bridge {

Result<lib::Payload> read_ipc_payload(std::string_view content_type, std::string body) {
  if (content_type.starts_with("application/octet-stream")) return lib::Payload::bytes(std::move(body));
  if (body.empty()) return lib::Payload{};
  auto parsed = common::parse_bounded(body);
  if (!parsed) return fail("invalid JSON body: " + common::describe_parse_error(parsed.error));
  return lib::Payload::json(std::move(parsed.value));
}

}  // namespace lumra::bridge
