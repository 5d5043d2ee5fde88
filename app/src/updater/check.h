#pragma once
// Looking for a newer version: once at start (at most weekly, unless the
// user switched it off or dismissed that version) and whenever the user
// asks. A found update is kept in the state's pending slot and announced
// with "update-available".
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "state/app_state.h"
#include "common/result.h"
#include "updater/feed.h"
#include "updater/hooks.h"

namespace lumra::updater {

inline constexpr std::int64_t kCheckInterval = 604800;  // 7 days, also a dismissal's length

// The setting ("settings", key); nothing without a store, for an absent key
// or when the read fails.
std::optional<nlohmann::json> settings_get(state::AppState& state, std::string_view key);
// The setting as a signed 64-bit whole number, else `fallback`.
std::int64_t settings_get_i64(state::AppState& state, std::string_view key, std::int64_t fallback);
// Stores the setting; without a store nothing happens, a failure is logged
// at debug level and dropped.
void kv_set(state::AppState& state, std::string_view key, const nlohmann::json& value);

// The feed's offer for this version, nothing when up to date.
Result<std::optional<FeedOffer>> check_update(const UpdaterHooks& hooks);

// {"version","notes"}, as the event and the commands carry it.
nlohmann::ordered_json update_json(const state::AvailableUpdate& update);
void emit_update_available(state::AppState& state, const state::AvailableUpdate& update);

// The start-up check with its gates: the switch, the interval (the time is
// stored whatever the outcome) and a dismissal still in force.
void startup_check(state::AppState& state, const UpdaterHooks& hooks);

// The user's check: no gates; the time is stored only when the check worked.
Result<std::optional<state::AvailableUpdate>> check_for_updates(state::AppState& state, const UpdaterHooks& hooks);

// Silences the start-up announcement of `version` for a week.
void dismiss_update(state::AppState& state, const std::string& version, const UpdaterHooks& hooks);

// The pending update, taken out of its slot.
std::optional<state::AvailableUpdate> take_pending_update(state::AppState& state);

}  // namespace lumra::updater
