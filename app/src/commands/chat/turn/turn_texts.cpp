/*
 * Fills templates by searching the pattern only, so inserted text is never scanned again; surplus
 * values are ignored.
 */
#include "commands/chat/turn/turn_texts.h"

namespace lumra::chat::turn {

std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size());
  auto value = values.begin();
  size_t at = 0;
  while (value != values.end()) {
    const size_t hole = pattern.find("{}", at);
    if (hole == std::string_view::npos) break;
    out.append(pattern.substr(at, hole - at));
    out.append(*value++);
    at = hole + 2;
  }
  // Holes left without a value stay: "{}/{}" with "a" gives "a/{}".
  out.append(pattern.substr(at));
  return out;
}

}  // namespace lumra::chat::turn
