/*
 * Looks for a newer version of the application and tells the interface about it. The start-up
 * check first consults the stored settings and may end early, while the check on request goes
 * straight to the feed. Both then keep the update found in the state and emit an event, and the
 * kept update can be taken once. The times of checks and dismissals are stored as settings, so
 * they carry over to later runs. Time and feed settings come through the hooks.
 */
#include "updater/check.h"

#include <limits>
#include <mutex>

#include "kv/kv.h"
#include "platform/logging.h"

namespace lumra::updater {
namespace {

constexpr const char* kNamespace = "settings";

std::shared_ptr<spdlog::logger> logger() { return log::get("lumra::updater"); }

state::AvailableUpdate available(const FeedOffer& offer) { return {offer.version, offer.notes}; }

void keep_pending(state::AppState& state, const state::AvailableUpdate& update) { state.updates.keep(update); }

}  // namespace

// A store error is turned into no value, so callers go on with their defaults instead of failing.
std::optional<nlohmann::json> settings_get(state::AppState& state, std::string_view key) {
  auto value = state::with_store(state, [&](store::LocalStore& db) { return store::kv_get(db, kNamespace, key); });
  if (!value) return std::nullopt;
  return *value;
}

std::int64_t settings_get_i64(state::AppState& state, std::string_view key, std::int64_t fallback) {
  auto value = settings_get(state, key);
  if (!value) return fallback;
  // The unsigned case must come first, because is_number_integer() is true for unsigned values
  // too. A value above the signed maximum, such as 9223372036854775808, gives the fallback instead
  // of wrapping to a negative number; so do fractions and text.
  if (value->is_number_unsigned()) {
    const std::uint64_t n = value->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return fallback;
    return static_cast<std::int64_t>(n);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return fallback;
}

// A failed write is logged and not reported, so callers carry on regardless.
void kv_set(state::AppState& state, std::string_view key, const nlohmann::json& value) {
  Status written;
  state::with_store(state, [&](store::LocalStore& db) { written = store::kv_set(db, kNamespace, key, value); });
  if (!written) logger()->debug("kv_set({}) failed: {}", key, written.error());
}

// There are three outcomes: an error, an empty optional when there is no offer, and an offer.
// Callers must test the result before the optional inside it.
Result<std::optional<FeedOffer>> check_update(const UpdaterHooks& hooks) {
  auto settings = hooks.settings();
  if (!settings) return fail(settings.error());
  return fetch_feed(*settings, current_version());
}

nlohmann::ordered_json update_json(const state::AvailableUpdate& update) {
  nlohmann::ordered_json out;
  out["version"] = update.version;
  out["notes"] = update.notes;
  return out;
}

void emit_update_available(state::AppState& state, const state::AvailableUpdate& update) {
  state.emit("update-available", update_json(update));
}

void startup_check(state::AppState& state, const UpdaterHooks& hooks) {
  // Only a stored false turns the check off; a missing setting or a value of another type leaves
  // it on.
  if (auto enabled = settings_get(state, "auto_update_check"); enabled && enabled->is_boolean() && !enabled->get<bool>()) {
    logger()->info("Auto-update check disabled by user");
    return;
  }
  const std::int64_t last = settings_get_i64(state, "last_update_check", 0);
  const std::int64_t now = hooks.now();
  // Subtraction that cannot overflow: a stored time far in the future or
  // past still compares as it should.
  if (static_cast<__int128>(now) - last < kCheckInterval) {
    logger()->debug("Skipping update check — checked recently");
    return;
  }
  auto result = check_update(hooks);
  // Stored before the result is looked at, so a failed check also counts and the next start within
  // the interval does not try again.
  kv_set(state, "last_update_check", now);
  if (!result) {
    logger()->debug("Update check failed (offline?): {}", result.error());
    return;
  }
  if (!*result) {
    logger()->info("App is up to date");
    return;
  }
  const state::AvailableUpdate update = available(**result);
  const std::int64_t until = settings_get_i64(state, "update_dismissed_until", 0);
  auto dismissed = settings_get(state, "update_dismissed_version");
  // A dismissal silences one version for a limited time. If 1.2 was dismissed and the feed now
  // offers 1.3, it is announced even though the period still runs.
  if (dismissed && dismissed->is_string() && dismissed->get<std::string>() == update.version && hooks.now() < until) {
    logger()->debug("Update {} dismissed by user; not re-announcing", update.version);
    return;
  }
  logger()->info("Update available: {}", update.version);
  // Kept before the event goes out, so a listener that asks for the update at once finds it.
  keep_pending(state, update);
  emit_update_available(state, update);
}

// Unlike the start-up check, this ignores the opt-out, the interval and any dismissal. It stores
// the time only after the feed has answered, so a failure here does not delay the next start-up
// check.
Result<std::optional<state::AvailableUpdate>> check_for_updates(state::AppState& state, const UpdaterHooks& hooks) {
  auto result = check_update(hooks);
  if (!result) return fail(result.error());
  kv_set(state, "last_update_check", hooks.now());
  if (!*result) return std::optional<state::AvailableUpdate>();
  const state::AvailableUpdate update = available(**result);
  keep_pending(state, update);
  emit_update_available(state, update);
  return std::optional<state::AvailableUpdate>(update);
}

void dismiss_update(state::AppState& state, const std::string& version, const UpdaterHooks& hooks) {
  kv_set(state, "update_dismissed_version", version);
  const std::int64_t now = hooks.now();
  // Compares before adding, so the sum cannot overflow: a time within one interval of the largest
  // value gives that largest value.
  const std::int64_t until =
      now > std::numeric_limits<std::int64_t>::max() - kCheckInterval ? std::numeric_limits<std::int64_t>::max()
                                                                        : now + kCheckInterval;
  kv_set(state, "update_dismissed_until", until);
}

// Taking empties the slot, so a second call gives nothing until another check keeps an update.
std::optional<state::AvailableUpdate> take_pending_update(state::AppState& state) { return state.updates.take(); }

}  // namespace lumra::updater
