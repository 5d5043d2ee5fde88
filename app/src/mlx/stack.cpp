#include "mlx/stack.h"

#include <thread>

#include "mlx/env.h"
#include "mlx/health.h"
#include "mlx/log.h"
#include "mlx/model_path.h"
#include "mlx/model_server.h"
#include "mlx/stage.h"
#include "platform/ports.h"

namespace lumra::mlx {
namespace {

Result<ServerChildren> failed(std::string error) {
  set_stage(StartupStage::Failed);
  return fail(std::move(error));
}

}  // namespace

std::unique_lock<std::mutex> lock_stack_start() {
  static std::mutex stack_start;
  return std::unique_lock<std::mutex>(stack_start);
}

Result<ServerChildren> spawn_inference_stack(const StackConfig& config) {
  set_stage(StartupStage::Starting);
  llama_ready().store(false);

  auto model = locate_model(config.data_dir);
  if (!model) return failed(model.error());

  set_stage(StartupStage::Loading);
  platform::kill_port(kFixedLlamaPort);
  platform::kill_port(kFixedRelayPort);
  std::this_thread::sleep_for(config.timings.port_free_pause);

  auto llama = spawn_llama_server(*model);
  if (!llama) return failed(llama.error());

  const std::string llama_url = llama_server_url();
  const HttpClient readiness{config.timings.readiness_request, std::chrono::milliseconds{0}};
  if (!wait_for_health(readiness, llama_url, config.timings)) {
    llama->kill();
    return failed("llama-server did not become ready");
  }
  llama_ready().store(true);
  logger()->info("llama-server ready on port {}", kFixedLlamaPort);

  auto relay = spawn_relay(llama_url);
  if (!relay) {
    llama->kill();
    return failed(relay.error());
  }
  if (!wait_for_health(readiness, server_url(), config.timings)) {
    relay->kill();
    llama->kill();
    return failed("SDAR server did not become ready");
  }
  set_stage(StartupStage::Ready);
  logger()->info("SDAR server active on port {} — inference stack ready", kFixedRelayPort);
  return ServerChildren{*llama, *relay};
}

}  // namespace lumra::mlx
