/*
 * Records calls of unknown tools with their time, and formats that time.
 */
#include "state/tool_metrics.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace lumra::state {

std::string now_rfc3339() {
  using namespace std::chrono;
  // One clock reading supplies both parts, so they cannot disagree: 1700000000123456 splits into
  // second 1700000000 and fraction .123456.
  auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm utc{};
  // The reentrant form fills the caller's own struct, so threads can format times at once.
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld+00:00", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(micros % 1000000));
  return text;
}

void ToolMetrics::record_hallucination(std::string_view tool_name) {
  // Counted outside the lock and never reduced, unlike the list trimmed below.
  tool_calls_hallucinated.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard guard(hallucinations_mutex);
  hallucinations.push_back({std::string(tool_name), now_rfc3339()});
  while (hallucinations.size() > kMaxHallucinations) hallucinations.pop_front();
}

std::vector<HallucinationRecord> ToolMetrics::hallucinations_snapshot() {
  // Copies under the lock, so the caller can read the result while new records arrive.
  std::lock_guard guard(hallucinations_mutex);
  return {hallucinations.begin(), hallucinations.end()};
}

}  // namespace lumra::state
