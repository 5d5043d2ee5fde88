#include "commands/app_shell/json_text.h"

namespace lumra::app_shell {

Result<nlohmann::json> parse_json_text(std::string_view text) {
  bool too_deep = false;
  // Values below the bound are dropped as they are read, so the tree never
  // grows past it; the parser itself keeps its nesting on the heap.
  // The reader counts from 0: an array or object opened at depth 512 is
  // the 513th level.
  nlohmann::json::parser_callback_t bound = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    const bool opens = event == nlohmann::json::parse_event_t::array_start ||
                       event == nlohmann::json::parse_event_t::object_start;
    if (opens && static_cast<std::size_t>(depth) >= kMaxJsonDepth) too_deep = true;
    return !too_deep;
  };
  try {
    nlohmann::json value = nlohmann::json::parse(text, bound);
    if (too_deep) return fail("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return value;
  } catch (const nlohmann::json::parse_error& e) {
    if (too_deep) return fail("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // "[json.exception.parse_error.101] parse error at ..." without its tag.
    std::string_view message = e.what();
    if (auto tag_end = message.find("] "); message.starts_with("[json.exception.") && tag_end != message.npos)
      message.remove_prefix(tag_end + 2);
    return fail(std::string(message));
  }
}

}  // namespace lumra::app_shell
