/*
 * Parses through the bounded reader and words its failures: the depth error gets "JSON " in front,
 * other messages lose the library's tag.
 */
#include "commands/app_shell/json_text.h"

#include "common/bounded_json.h"

namespace lumra::app_shell {

Result<nlohmann::json> parse_json_text(std::string_view text) {
  auto parsed = common::parse_bounded(text);
  if (parsed) return std::move(parsed.value);
  if (parsed.error == common::ParseError::kTooDeep) return fail("JSON " + common::describe_parse_error(parsed.error));
  // "[json.exception.parse_error.101] parse error at ..." without its tag.
  std::string_view message = parsed.message;
  // Without the tag in front, the message is passed on whole.
  if (auto tag_end = message.find("] "); message.starts_with("[json.exception.") && tag_end != message.npos)
    message.remove_prefix(tag_end + 2);
  return fail(std::string(message));
}

}  // namespace lumra::app_shell
