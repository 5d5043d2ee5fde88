#pragma once
// The runtime inside the application: the bodies the setup step runs (the
// start-up task on the blocking pool, the watchdog on its own thread) and
// the answers of the two start-up commands, all on the application state.
#include <nlohmann/json.hpp>
#include <string_view>

#include "mlx/runtime_slots.h"
#include "mlx/stack.h"
#include "state/app_handle.h"
#include "state/app_state.h"

namespace lumra::mlx {

// The product's waits, or shorter ones from LUMRA_TEST_TIMINGS (a comma
// list of name=milliseconds, e.g. "health_deadline=500,retry_pause=100",
// names as in RuntimeTimings without the unit; "attempts=N" for the count),
// which only the end-to-end tests set.
RuntimeTimings runtime_timings();
RuntimeTimings parse_timings(std::string_view text, RuntimeTimings base = {});

StackConfig stack_config(const state::AppState& state);

// The ready flag and the server children of the state's inference slot. Storing the
// pair records each process as the state's ChildProcess, sharing the exit
// mark the reader thread sets when it collects the process.
RuntimeSlots runtime_slots(state::AppState& state);

// Setup hook bodies.
void app_startup_inference_task(state::AppHandle app);
void app_llama_watchdog(state::AppHandle app);

// {"chat_ready": LLAMA_READY unless the relay is down, "server_ready": ...,
//  "stage": "loading"}; at "failed" also "failure" (why the latest start
// failed) and "will_retry" (another attempt follows), keys in order.
nlohmann::ordered_json model_startup_status(const state::AppState& state);
// The state's `server_ready`.
nlohmann::ordered_json is_model_ready(const state::AppState& state);

}  // namespace lumra::mlx
