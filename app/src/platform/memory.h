#pragma once
// Memory figures from /proc/meminfo, standing in for the macOS `sysctl
// hw.memsize` and `vm_stat` readings.
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumra::platform {

struct MemoryInfo {
  uint64_t total_bytes = 0;
  uint64_t used_bytes = 0;  // MemTotal - MemAvailable; 0 when either is unreadable
};

// Parses the text of /proc/meminfo; nothing when MemTotal is missing.
std::optional<MemoryInfo> parse_meminfo(std::string_view text);

// Reads /proc/meminfo; nothing when it cannot be read or parsed.
std::optional<MemoryInfo> memory_info();

// Physical memory size in bytes (the `hw.memsize` figure), or nothing.
std::optional<uint64_t> total_memory_bytes();

}  // namespace lumra::platform
