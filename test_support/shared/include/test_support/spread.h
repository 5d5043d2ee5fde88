#pragma once

// Timing summaries for the benchmark drivers that run whole programs
// (where Google Benchmark's own loop does not fit): a median with its
// range, printed the same way by every driver.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace lumra::testing {

using BenchClock = std::chrono::steady_clock;

inline double ms_since(BenchClock::time_point t) {
  return std::chrono::duration<double, std::milli>(BenchClock::now() - t).count();
}

struct Spread {
  double median = 0, low = 0, high = 0;
};

inline Spread spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

inline std::string show(const Spread& s, const char* unit = "ms") {
  char out[96];
  std::snprintf(out, sizeof out, "%8.2f %s (%.2f-%.2f)", s.median, unit, s.low, s.high);
  return out;
}

}  // namespace lumra::testing
