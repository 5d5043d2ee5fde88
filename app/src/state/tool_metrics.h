#pragma once
// Counters of the chat agent's tool calls.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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

// Current UTC time as RFC 3339 text with microseconds.
std::string now_rfc3339();

}  // namespace lumra::state
