// libFuzzer target for the parts that read raw model output: the tool-call
// parser and the stream redactor. Besides "no crash, no hang", it checks
// that the redactor's visible output does not depend on how the stream is
// cut, and that valid UTF-8 in gives valid UTF-8 out.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/chat/answer_cleanup.h"
#include "commands/chat/stream_redactor.h"
#include "commands/chat/tool_call_parser.h"
#include "common/text.h"

namespace {

using namespace lumra::chat;
namespace text = lumra::text;

std::string visible(const std::string& prefix, const std::vector<std::string_view>& deltas) {
  StreamRedactor redactor(prefix.empty() ? std::nullopt : std::optional<std::string>(prefix));
  std::string out;
  for (std::string_view d : deltas)
    for (const std::string& piece : redactor.push(d)) {
      if (piece.empty()) std::abort();
      out += piece;
    }
  for (const std::string& piece : redactor.end_round()) out += piece;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: seed of the cut points; second: whether a repeat prefix
  // is used.
  unsigned cut_state = data[0] * 2654435761u + 1;
  const bool with_prefix = data[1] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  const auto calls = collect_tool_calls(text);
  for (const auto& call : calls)
    if (!call.is_object()) std::abort();
  (void)looks_like_broken_tool_call(text);
  (void)parse_tool_call_json(text);
  (void)strip_trailing_ack(text);

  // The chat turn's prefix is whole, trimmed text, so it ends on a
  // character boundary; taking it from the round makes repeats likely.
  const std::string_view trimmed = text::trim_start(text);
  const std::string prefix =
      with_prefix ? std::string(trimmed.substr(0, text::char_boundary_at_or_before(trimmed, trimmed.size() / 4)))
                  : "";
  const std::string whole = visible(prefix, {text});
  std::vector<std::string_view> deltas;
  for (std::size_t at = 0; at < text.size();) {
    cut_state = cut_state * 1103515245u + 12345u;
    const std::size_t spacing = 1 + (cut_state >> 16) % 12;
    deltas.push_back(std::string_view(text).substr(at, spacing));
    at += spacing;
  }
  if (visible(prefix, deltas) != whole) std::abort();
  if (text::is_valid_utf8(text) && !text::is_valid_utf8(whole)) std::abort();
  return 0;
}
