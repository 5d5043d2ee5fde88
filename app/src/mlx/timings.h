#pragma once
// Waits and limits of the start-up, readiness checks and watchdog. The
// defaults are the product's values; tests shorten them.
#include <chrono>

namespace lumra::mlx {

using std::chrono::milliseconds;

struct RuntimeTimings {
  milliseconds health_deadline{120'000};   // readiness wait for one server
  milliseconds health_poll{500};           // pause between readiness polls
  milliseconds readiness_request{120'000}; // per-request time-out of those polls
  milliseconds port_free_pause{500};       // after killing the holders of a port
  int startup_attempts = 3;
  milliseconds startup_retry_pause{3'000};
  milliseconds warmup_timeout{30'000};
  milliseconds watchdog_period{10'000};
  milliseconds watchdog_request{5'000};
  milliseconds watchdog_respawn_spacing{60'000};
  milliseconds download_silence{3'600'000};  // longest stretch of a model download with no byte
};

}  // namespace lumra::mlx
