/*
 * Splits the comma-separated name=value list in LUMRA_TEST_TIMINGS and lets test_timing look up
 * one name as milliseconds; an item without '=' or with an unreadable number is passed over, not
 * treated as an error.
 */
#include "mlx/timings.h"

#include "mlx/env.h"

namespace lumra::mlx {

void for_each_timing(std::string_view text, const std::function<void(std::string_view, uint32_t)>& visit) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    auto value = parse_u32(item.substr(eq + 1));
    if (value) visit(item.substr(0, eq), *value);
  }
}

std::optional<milliseconds> test_timing(std::string_view name) {
  auto text = env_text("LUMRA_TEST_TIMINGS");
  if (!text) return std::nullopt;
  std::optional<milliseconds> found;
  for_each_timing(*text, [&](std::string_view key, uint32_t value) {
    // The walk does not stop at a match, so in "a=1,a=2" the later value wins.
    if (key == name) found = milliseconds(value);
  });
  return found;
}

}  // namespace lumra::mlx
