#pragma once
// The start-up of the inference stack at application start: bounded
// attempts, registration of the two processes, one warm-up request, then
// the ready flag.
#include <string>

#include "mlx/runtime_slots.h"
#include "mlx/stack.h"

namespace lumra::mlx {

// Blocks for the whole start-up (run it on a thread of its own). After the
// last failed attempt the ready flag stays false and other features go on.
void startup_inference_task(const StackConfig& config, const RuntimeSlots& slots,
                            const std::string& warmup_url = "http://127.0.0.1:8090/v1/chat/completions");

// "1.5s", "250ms", "12µs", "40ns": the largest unit that keeps the number
// at 1 or above.
std::string format_duration(std::chrono::nanoseconds elapsed);

}  // namespace lumra::mlx
