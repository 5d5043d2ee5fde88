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
  if (!model) return fail(model.error());
  // Only listeners of the port are killed, so the relay (a client of it)
  // survives and reaches the new server on the same port.
  platform::kill_port(kFixedLlamaPort);
  std::this_thread::sleep_for(config.timings.port_free_pause);

  auto llama = spawn_llama_server(*model);
  if (!llama) return fail(llama.error());
  const HttpClient readiness{config.timings.readiness_request, std::chrono::milliseconds{0}};
  if (!wait_for_health(readiness, llama_server_url(), config.timings)) {
    llama->kill();
    return fail("respawned llama-server did not become ready");
  }
  llama_ready().store(true);
  logger()->info("llama-server respawned by watchdog on port {}", kFixedLlamaPort);
  return llama;
}

void llama_watchdog(const StackConfig& config, RuntimeSlots slots, const std::atomic<bool>* stop) {
  using Clock = std::chrono::steady_clock;
  const RuntimeTimings& t = config.timings;
  const HttpClient health{t.watchdog_request, std::chrono::milliseconds{0}};
  const std::string health_url = llama_server_url() + "/health";
  // The first respawn is not held back.
  auto last_respawn = Clock::now() - t.watchdog_respawn_spacing - std::chrono::seconds(30);

  while (!(stop && stop->load())) {
    std::this_thread::sleep_for(t.watchdog_period);
    if (stop && stop->load()) break;
    const StartupStage stage = startup_status();
    if (stage == StartupStage::Starting || stage == StartupStage::Loading) continue;
    if (!slots.server_ready || !slots.server_ready->load(std::memory_order_acquire)) continue;

    auto status = http_get_status(health, health_url);
    if (status && *status >= 200 && *status <= 299) continue;
    if (Clock::now() - last_respawn < t.watchdog_respawn_spacing) continue;

    last_respawn = Clock::now();
    logger()->warn("llama-server unhealthy — watchdog respawning");
    auto fresh = respawn_llama_server(config);
    if (!fresh) {
      logger()->error("Watchdog respawn failed: {}", fresh.error());
      continue;
    }
    if (slots.replace_model_server) slots.replace_model_server(*fresh);
  }
}

}  // namespace lumra::mlx
