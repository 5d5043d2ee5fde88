/*
 * Turns a failure reported by a server, as parsed JSON or as a raw body, into one ServerError, and
 * that into the sentence a user reads. server_error_of finds the error member and hands an object
 * to from_object; server_error_of_body parses the body first and falls back to its plain text. The
 * overflow test and the two text functions look only at the finished ServerError, so they work the
 * same whichever route filled it.
 */
#include "mlx/server_error.h"

#include "common/bounded_json.h"
#include "common/text.h"
#include "mlx/http.h"
#include "mlx/program_failure.h"

namespace lumra::mlx {
namespace {

using Json = nlohmann::json;

// A negative number, a fraction or a string counts as absent, because the JSON library flags only
// non-negative integers as unsigned.
std::optional<uint64_t> count_member(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<uint64_t>();
}

// "request (9028 tokens) exceeds the available context size (8192 tokens)":
// the numbers of the first two "(N tokens)".
void counts_from_message(std::string_view message, ServerError& error) {
  std::optional<uint64_t> found[2];
  size_t seen = 0, at = 0;
  while (seen < 2 && (at = message.find('(', at)) != std::string_view::npos) {
    // Stepping past the bracket keeps the loop moving; without it find would return the same
    // position again.
    ++at;
    size_t end = at;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
    // In the message above, `at` stands on the 9 and `end` on the space after 9028, so 9028 is
    // stored first and 8192 second. "(see log)" has no digits and is passed over.
    if (end > at && message.substr(end).starts_with(" tokens)"))
      found[seen++] = text::parse_unsigned_decimal(message.substr(at, end - at));
  }
  // Both or neither: a single match changes nothing, while two replace even a count already read
  // from JSON, so the pair comes from one source.
  if (seen == 2) {
    error.prompt_tokens = found[0];
    error.context_tokens = found[1];
  }
}

ServerError from_object(const Json& object) {
  ServerError error;
  if (auto message = object.find("message"); message != object.end() && message->is_string())
    error.message = bounded_reason(message->get_ref<const std::string&>());
  if (auto code = object.find("code"); code != object.end() && code->is_number_integer()) {
    const auto status = code->get<int64_t>();
    // A code such as 0 or 1000 is dropped and the field stays zero, which means no status.
    if (status >= 100 && status <= 599) error.code = static_cast<long>(status);
  }
  error.prompt_tokens = count_member(object, "n_prompt_tokens");
  error.context_tokens = count_member(object, "n_ctx");
  if (!error.prompt_tokens || !error.context_tokens) counts_from_message(error.message, error);
  return error;
}

}  // namespace

std::optional<ServerError> server_error_of(const Json& value, bool bare) {
  if (!value.is_object()) return std::nullopt;
  auto found = value.find("error");
  if (found == value.end()) {
    // `bare` matters only when there is no "error" member at all; {"error": null, "message": "x"}
    // still gives none.
    if (bare && value.contains("message")) return from_object(value);
    return std::nullopt;
  }
  if (found->is_string()) {
    ServerError error;
    error.message = bounded_reason(found->get_ref<const std::string&>());
    return error;
  }
  if (!found->is_object()) return std::nullopt;
  return from_object(*found);
}

ServerError server_error_of_body(std::string_view body, long status) {
  const std::string text = text::utf8_lossy(body);
  auto parsed = common::parse_bounded_lossy(text);
  std::optional<ServerError> error = parsed ? server_error_of(parsed.value, true) : std::nullopt;
  if (!error) {
    error = ServerError{};
    error->message = bounded_reason(text);
  }
  // The caller's status replaces a code named in the body: a body saying 400 inside a 500 answer
  // is reported as 500.
  error->code = status;
  if (error->message.empty() && status > 0) error->message = status_text(status);
  return *error;
}

bool is_context_overflow(const ServerError& error) {
  // 9028 of 8192 is an overflow by count; equal or missing counts leave the decision to the
  // wording below.
  if (error.prompt_tokens && error.context_tokens && *error.prompt_tokens > *error.context_tokens) return true;
  return text::ascii_ifind(error.message, "exceed").has_value() &&
         text::ascii_ifind(error.message, "context").has_value();
}

std::string context_overflow_text(std::optional<uint64_t> prompt_tokens, std::optional<uint64_t> context_tokens) {
  std::string counts;
  if (prompt_tokens && context_tokens)
    counts = " (" + std::to_string(*prompt_tokens) + " of " + std::to_string(*context_tokens) + " tokens)";
  return "This conversation is longer than the model's context" + counts +
         ". Start a new chat, or send a shorter message.";
}

std::string stream_error_text(const ServerError& error) {
  if (is_context_overflow(error)) return context_overflow_text(error.prompt_tokens, error.context_tokens);
  std::string text = "Inference stream error";
  if (error.code > 0) text += " (" + status_text(error.code) + ")";
  return text + ": " + (error.message.empty() ? "the server reported an error in its stream" : error.message);
}

}  // namespace lumra::mlx
