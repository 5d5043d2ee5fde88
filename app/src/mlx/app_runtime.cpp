/*
 * Ties the inference runtime to the application state. The two setup bodies each build a fresh
 * configuration and a set of slots, then hand both to the start-up task or the watchdog. Through
 * the slots' callbacks these store and replace child processes in the one state, whose ready flag
 * they share. The status answers only read that state and the runtime's global flags, so they
 * start nothing.
 */
#include "mlx/app_runtime.h"

#include "mlx/env.h"
#include "mlx/log.h"
#include "mlx/stage.h"
#include "mlx/startup_task.h"
#include "mlx/watchdog.h"

namespace lumra::mlx {
namespace {

std::shared_ptr<state::ChildProcess> as_state_record(const ChildHandle& handle) {
  auto record = std::make_shared<state::ChildProcess>();
  record->pid = handle.pid();
  // A handle without state leaves the record's default exit mark in place.
  if (handle.state) record->exited = handle.state->exited;
  return record;
}

}  // namespace

// Works on its own copy of the base, so names missing from the text keep the base's values. For
// example, "retry_pause=100,attempts=5" sets a pause of 100 ms and five attempts and leaves the
// rest alone.
RuntimeTimings parse_timings(std::string_view text, RuntimeTimings t) {
  const std::pair<std::string_view, milliseconds*> fields[] = {
      {"health_deadline", &t.health_deadline},   {"health_poll", &t.health_poll},
      {"readiness_request", &t.readiness_request}, {"port_free_pause", &t.port_free_pause},
      {"retry_pause", &t.startup_retry_pause},     {"warmup_timeout", &t.warmup_timeout},
      {"watchdog_period", &t.watchdog_period},     {"watchdog_request", &t.watchdog_request},
      {"watchdog_spacing", &t.watchdog_respawn_spacing},
      {"download_silence", &t.download_silence},
  };
  for_each_timing(text, [&](std::string_view name, uint32_t value) {
    // A count of 0 is ignored, whereas 0 is accepted for the waits below.
    if (name == "attempts" && value > 0) t.startup_attempts = static_cast<int>(value);
    for (const auto& [field, slot] : fields)
      if (name == field) *slot = milliseconds(value);
  });
  return t;
}

RuntimeTimings runtime_timings() {
  auto text = env_text("LUMRA_TEST_TIMINGS");
  return text ? parse_timings(*text) : RuntimeTimings{};
}

StackConfig stack_config(const state::AppState& state) { return StackConfig{state.data_dir, runtime_timings()}; }

RuntimeSlots runtime_slots(state::AppState& state) {
  // The slots keep a pointer and references into `state`, so it must outlive them and every copy
  // of them.
  RuntimeSlots slots;
  slots.server_ready = &state.server_ready;
  slots.store_children = [&state](const ServerChildren& pair) {
    // A pair held before is released without stopping its processes.
    state.inference.hold_children(state::ServerChildren{as_state_record(pair.first), as_state_record(pair.second)});
    return true;
  };
  slots.children_held = [&state] { return state.inference.holds_children(); };
  slots.replace_model_server = [&state](const ChildHandle& fresh) {
    state.inference.replace_model_server(as_state_record(fresh));
  };
  slots.replace_relay = [&state](const ChildHandle& fresh) { state.inference.replace_relay(as_state_record(fresh)); };
  return slots;
}

void app_startup_inference_task(state::AppHandle app) {
  if (!app.state) return;
  startup_inference_task(stack_config(*app.state), runtime_slots(*app.state));
}

void app_llama_watchdog(state::AppHandle app) {
  if (!app.state) return;
  llama_watchdog(stack_config(*app.state), runtime_slots(*app.state));
}

nlohmann::ordered_json model_startup_status(const state::AppState& state) {
  // This JSON type keeps insertion order, so the order of the assignments below is the order of
  // the keys in the answer.
  nlohmann::ordered_json answer;
  // Chat goes through the relay's port too: not ready while it is down.
  answer["chat_ready"] = llama_ready().load() && !relay_down().load();
  // Read once: the stage and its failure belong together.
  const std::optional<StartupFailure> failure = startup_failure();
  if (failure) answer["failure"] = failure->reason;
  answer["server_ready"] = state.server_ready.load(std::memory_order_acquire);
  // A recorded failure overrides whatever stage the start-up status still names.
  answer["stage"] = failure ? std::string("failed") : std::string(stage_command_name(startup_status()));
  if (failure) answer["will_retry"] = failure->will_retry;
  return answer;
}

// The flag converts to a bare JSON true or false, not an object.
nlohmann::ordered_json is_model_ready(const state::AppState& state) {
  return state.server_ready.load(std::memory_order_acquire);
}

}  // namespace lumra::mlx
