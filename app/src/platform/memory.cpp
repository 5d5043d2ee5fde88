/*
 * Reads the kernel's memory table as text, picks out two of its lines and turns them into byte
 * counts. Parsing is kept apart from reading the file, so it works on any text given to it.
 */
#include "platform/memory.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace lumra::platform {
namespace {

// Value in bytes of a line such as "MemTotal:   16318664 kB".
std::optional<uint64_t> field_bytes(std::string_view text, std::string_view name) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The colon must follow the name directly, so a longer field name with the same start does not
    // match. The length check keeps line[name.size()] in range.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') continue;
    std::string_view rest = line.substr(name.size() + 1);
    size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return std::nullopt;
    rest = rest.substr(digits);
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc()) return std::nullopt;
    std::string_view unit(ptr, rest.data() + rest.size() - ptr);
    while (!unit.empty() && (unit.front() == ' ' || unit.front() == '\t')) unit.remove_prefix(1);
    while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\r')) unit.remove_suffix(1);
    // A number without a unit is taken as bytes.
    if (unit.empty()) return value;
    // Values whose product would not fit in 64 bits are refused instead of wrapping round.
    if (unit != "kB" || value > UINT64_MAX / 1024) return std::nullopt;
    // 16318664 kB becomes 16710311936 bytes.
    return value * 1024;
  }
  return std::nullopt;
}

}  // namespace

std::optional<MemoryInfo> parse_meminfo(std::string_view text) {
  auto total = field_bytes(text, "MemTotal");
  if (!total) return std::nullopt;
  MemoryInfo info;
  info.total_bytes = *total;
  // Free memory alone would count the page cache as used; without the
  // kernel's own estimate of what is available, use is unknown (0).
  auto available = field_bytes(text, "MemAvailable");
  // The comparison keeps the unsigned subtraction from wrapping when the available figure exceeds
  // the total.
  if (available && *available <= *total) info.used_bytes = *total - *available;
  return info;
}

std::optional<MemoryInfo> memory_info() {
  std::ifstream in("/proc/meminfo");
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return parse_meminfo(text.str());
}

std::optional<uint64_t> total_memory_bytes() {
  auto info = memory_info();
  if (!info) return std::nullopt;
  return info->total_bytes;
}

}  // namespace lumra::platform
