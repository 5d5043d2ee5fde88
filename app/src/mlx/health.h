#pragma once
// Readiness of a local server: polls "{base}/health" until it answers 2xx.
#include <string>

#include "mlx/http.h"
#include "mlx/timings.h"

namespace lumra::mlx {

// True once "{base_url}/health" answered 2xx; false when the deadline
// passed first. The deadline is tested before each attempt only.
bool wait_for_health(const HttpClient& client, const std::string& base_url,
                     const RuntimeTimings& timings = RuntimeTimings{});

}  // namespace lumra::mlx
