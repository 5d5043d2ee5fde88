#pragma once
// Readiness of a local server: polls "{base}/health" until it answers 2xx.
#include <string>

#include "mlx/child_process.h"
#include "mlx/http.h"
#include "mlx/timings.h"

namespace lumra::mlx {

// True once "{base_url}/health" answered 2xx; false when the deadline
// passed first. The deadline is tested before each attempt only.
bool wait_for_health(const HttpClient& client, const std::string& base_url,
                     const RuntimeTimings& timings = RuntimeTimings{});

enum class HealthWait { Ready, TimedOut, Exited };

// The same wait for a server this process started: a server that exits
// while it is waited for is seen at the next poll instead of after the
// whole deadline (a bad model file, a taken port, a refused argument).
HealthWait wait_for_child_health(const HttpClient& client, const std::string& base_url, const RuntimeTimings& timings,
                                 const ChildHandle& child);

}  // namespace lumra::mlx
