#pragma once
// Counters of the chat agent's tool calls and the check of a tool name.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/chat/known_tools.h"

namespace lumra::state {

struct HallucinationRecord {
  std::string tool_name;
  std::string timestamp;  // RFC 3339, UTC
};

struct ToolMetrics {
  static constexpr size_t kMaxHallucinations = 50;

  // Statistics only: changed by adding 1 and read with relaxed ordering.
  std::atomic<uint64_t> tool_calls_total{0};
  std::atomic<uint64_t> tool_calls_successful{0};
  std::atomic<uint64_t> tool_calls_hallucinated{0};
  std::atomic<uint64_t> tool_calls_blocked{0};
  std::atomic<uint64_t> tool_calls_malformed{0};

  std::mutex hallucinations_mutex;
  std::deque<HallucinationRecord> hallucinations;  // oldest first, at most 50

  // Counts a call of a tool that does not exist and keeps the latest 50.
  void record_hallucination(std::string_view tool_name);
  std::vector<HallucinationRecord> hallucinations_snapshot();
};

enum class ToolValidationKind { Valid, Unknown, Disabled };

struct ToolValidation {
  ToolValidationKind kind = ToolValidationKind::Valid;
  std::string name;     // for Unknown and Disabled
  std::string refusal;  // for Disabled
};

inline constexpr const auto& kKnownTools = chat::KNOWN_TOOL_NAMES;

struct DisabledTool {
  std::string_view name;
  std::string_view refusal;
};
extern const std::array<DisabledTool, 3> kDisabledTools;

// Byte-exact match against the known and then the disabled names.
ToolValidation validate_tool(std::string_view name);

// Current UTC time as RFC 3339 text with microseconds.
std::string now_rfc3339();

}  // namespace lumra::state
