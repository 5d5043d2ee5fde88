/*
 * Runs one whole update from feed to restart, reporting each stage as an event. The feed is
 * fetched anew, so the version installed can differ from one announced earlier. An atomic flag in
 * the shared state admits one run at a time and stays set through the restart delay and the
 * restart itself.
 */
#include "updater/install_update.h"

#include <thread>

#include "updater/feed.h"
#include "updater/install.h"
#include "updater/progress.h"

namespace lumra::updater {
namespace {

void emit_status(state::AppState& state, const char* status, const char* message,
                 std::optional<std::uint64_t> percent = std::nullopt) {
  nlohmann::json payload;  // map-built: keys in sorted order
  payload["status"] = status;
  payload["message"] = message;
  if (percent) payload["percent"] = *percent;
  state.emit("update-status", nlohmann::ordered_json(payload));
}

}  // namespace

Status install_update(state::AppState& state, const UpdaterHooks& hooks) {
  // exchange sets the flag and returns its old value in one step, so of two simultaneous calls
  // only one sees false. The guard is built after this test; otherwise a refused call would clear
  // the flag of the running one.
  if (state.updates.install_in_progress.exchange(true)) return fail(kAlreadyInProgress);
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag.store(false); }
  } release{state.updates.install_in_progress};

  auto settings = hooks.settings();
  if (!settings) return fail(settings.error());
  auto offer = fetch_feed(*settings, current_version());
  if (!offer) return fail(offer.error());
  if (!*offer) return fail("No update available");

  emit_status(state, "downloading", "Downloading update...");
  DownloadMeter meter;
  InstallProgress progress;
  progress.on_piece = [&](std::uint64_t length, std::optional<std::uint64_t> total) {
    if (auto percent = meter.on_piece(length, total)) emit_status(state, "downloading", "Downloading update...", percent);
  };
  progress.on_downloaded = [&] { emit_status(state, "installing", "Installing update..."); };
  if (auto installed = download_and_install(**offer, settings->public_key, hooks.executable(), progress); !installed)
    return fail("Update install failed: " + installed.error());

  // Sent before the pause, because a restart that succeeds replaces this process and nothing after
  // it would run.
  emit_status(state, "ready", "Update installed — restarting...");
  std::this_thread::sleep_for(hooks.restart_delay);
  if (auto restarted = hooks.restart(); !restarted)
    return fail("The update is installed but the restart failed: " + restarted.error());
  return {};
}

}  // namespace lumra::updater
