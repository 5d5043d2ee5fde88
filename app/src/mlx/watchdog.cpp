/*
 * Keeps the two server processes of the stack answering. A loop sleeps, skips the round while the
 * stack is starting, then probes the model server and after it the relay, each over its health
 * URL. A failed probe leads to a respawn: free the fixed port, pause, spawn, wait for readiness,
 * and hand the new child to the owner through the slots. Separate time stamps limit how often each
 * server is replaced. The relay's state is also published in a shared flag, which follows each
 * probe of it.
 */
#include "mlx/watchdog.h"

#include <thread>

#include "mlx/env.h"
#include "mlx/health.h"
#include "mlx/log.h"
#include "mlx/model_path.h"
#include "mlx/model_server.h"
#include "mlx/stage.h"
#include "platform/ports.h"

namespace lumra::mlx {

Result<ChildHandle> respawn_llama_server(const StackConfig& config) {
  auto model = locate_model(config.data_dir);
  // The model is looked up before the port is touched, so a missing model does not cost a server
  // that is still running.
  if (!model) return fail(model.error());
  // Only listeners of the port are killed, so the relay (a client of it)
  // survives and reaches the new server on the same port.
  platform::kill_port(kFixedLlamaPort);
  std::this_thread::sleep_for(config.timings.port_free_pause);

  auto llama = spawn_llama_server(*model);
  if (!llama) return fail(llama.error());
  const HttpClient readiness{config.timings.readiness_request, std::chrono::milliseconds{0}};
  if (const HealthWait outcome = wait_for_child_health(readiness, llama_server_url(), config.timings, *llama);
      outcome != HealthWait::Ready) {
    // A child that missed its readiness wait is stopped here, because the error return hands no
    // handle to the caller.
    llama->kill();
    if (outcome == HealthWait::Exited)
      return fail("respawned llama-server exited before it was ready: " + llama->stop_reason());
    return fail("respawned llama-server did not become ready");
  }
  // Set only once the server has answered; the failure paths above leave the flag as it was.
  llama_ready().store(true);
  logger()->info("llama-server respawned by watchdog on port {}", kFixedLlamaPort);
  return llama;
}

Result<ChildHandle> respawn_relay(const StackConfig& config) {
  // A relay that still holds the port but no longer answers goes first.
  platform::kill_port(kFixedRelayPort);
  std::this_thread::sleep_for(config.timings.port_free_pause);
  // The relay is given the model server's fixed URL, so a later respawn of that server needs no
  // new relay.
  auto relay = spawn_relay(llama_server_url());
  if (!relay) return fail(relay.error());
  const HttpClient readiness{config.timings.readiness_request, std::chrono::milliseconds{0}};
  if (const HealthWait outcome = wait_for_child_health(readiness, server_url(), config.timings, *relay);
      outcome != HealthWait::Ready) {
    relay->kill();
    if (outcome == HealthWait::Exited)
      return fail("restarted blockrelay exited before it was ready: " + relay->stop_reason());
    return fail("restarted SDAR server did not become ready");
  }
  logger()->info("SDAR server restarted by watchdog on port {}", kFixedRelayPort);
  return relay;
}

namespace {

bool healthy(const HttpClient& client, const std::string& url) {
  auto status = http_get_status(client, url);
  // No answer at all counts as unhealthy, just like a status outside 200 to 299.
  return status && *status >= 200 && *status <= 299;
}

}  // namespace

void llama_watchdog(const StackConfig& config, RuntimeSlots slots, const std::atomic<bool>* stop) {
  using Clock = std::chrono::steady_clock;
  const RuntimeTimings& t = config.timings;
  const HttpClient health{t.watchdog_request, std::chrono::milliseconds{0}};
  const std::string health_url = llama_server_url() + "/health";
  const std::string relay_health_url = server_url() + "/health";
  // The first respawn of either is not held back.
  auto last_respawn = Clock::now() - t.watchdog_respawn_spacing - std::chrono::seconds(30);
  // With the default spacing of 60 s, both stamps start 90 s in the past.
  auto last_relay_restart = last_respawn;

  while (!(stop && stop->load())) {
    std::this_thread::sleep_for(t.watchdog_period);
    // Checked again after the sleep, so a stop set meanwhile does not start another round of
    // probes and respawns.
    if (stop && stop->load()) break;
    const StartupStage stage = startup_status();
    if (stage == StartupStage::Starting || stage == StartupStage::Loading) continue;
    // Without a `server_ready` flag, or before it is set, neither server is probed.
    if (!slots.server_ready || !slots.server_ready->load(std::memory_order_acquire)) continue;

    if (!healthy(health, health_url) && Clock::now() - last_respawn >= t.watchdog_respawn_spacing) {
      // Stamped before the attempt, so the spacing runs from its start and a failed respawn is
      // held back like a successful one.
      last_respawn = Clock::now();
      logger()->warn("llama-server unhealthy — watchdog respawning");
      auto fresh = respawn_llama_server(config);
      if (!fresh) {
        logger()->error("Watchdog respawn failed: {}", fresh.error());
      } else if (slots.replace_model_server) {
        slots.replace_model_server(*fresh);
      }
    }

    // The chat path through the relay's port: nothing else would bring a
    // relay back that died or hangs.
    if (healthy(health, relay_health_url)) {
      relay_down().store(false);
      continue;
    }
    // Set before the spacing check, so the relay is reported down even while its restart is held
    // back.
    relay_down().store(true);
    if (Clock::now() - last_relay_restart < t.watchdog_respawn_spacing) continue;
    last_relay_restart = Clock::now();
    // Not in the middle of a stack start, which brings a relay of its own.
    std::unique_lock<std::mutex> starting = lock_stack_start();
    // Waiting for the lock may have taken as long as a stack start, which can have brought the
    // relay back; killing that one would undo its work. The lock is held until the end of this
    // round, so it also covers the restart below.
    if (healthy(health, relay_health_url)) {
      relay_down().store(false);
      continue;
    }
    logger()->warn("SDAR server unhealthy — watchdog restarting it");
    auto relay = respawn_relay(config);
    if (!relay) {
      logger()->error("Watchdog SDAR server restart failed: {}", relay.error());
      continue;
    }
    relay_down().store(false);
    if (slots.replace_relay) slots.replace_relay(*relay);
  }
}

}  // namespace lumra::mlx
