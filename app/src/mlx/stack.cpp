/*
 * Brings up the model server and then the relay that talks to it, and returns both handles only
 * when each has answered its health check. Every step that fails goes through one lambda, which
 * records the reason in the start-up stage and returns the error. Processes launched earlier in
 * the same call are killed first, since the caller gets no handle to them. Callers are expected to
 * hold lock_stack_start around the call, because it frees ports another stack may be using.
 */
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

// Why a server this start launched did not come up.
std::string not_ready_text(HealthWait outcome, const ChildHandle& child, const std::string& name,
                           const std::string& timed_out_text) {
  // Only an exited child has a stop reason worth asking for; other outcomes use the caller's fixed
  // text.
  if (outcome != HealthWait::Exited) return timed_out_text;
  const std::string reason = child.stop_reason();
  return name + " exited before it was ready" + (reason.empty() ? "" : ": " + reason);
}

}  // namespace

std::unique_lock<std::mutex> lock_stack_start() {
  // One mutex for the whole process. It is not recursive, so a thread already holding the lock
  // must not ask for it again.
  static std::mutex stack_start;
  return std::unique_lock<std::mutex>(stack_start);
}

Result<ServerChildren> spawn_inference_stack(const StackConfig& config, bool retry_follows) {
  // `shown`: the reason as the stage gives it, when the error alone does
  // not say which program it is about.
  const auto failed = [retry_follows](std::string error, std::string shown = "") -> Result<ServerChildren> {
    // The stage takes its copy before the next line moves `error` away; the other order would
    // record a moved-from string.
    set_stage_failed({shown.empty() ? error : shown, retry_follows});
    return fail(std::move(error));
  };
  set_stage(StartupStage::Starting);
  llama_ready().store(false);

  // Located before the ports are freed, so a missing model fails the start without touching what
  // runs on them.
  auto model = locate_model(config.data_dir);
  if (!model) return failed(model.error());

  set_stage(StartupStage::Loading);
  platform::kill_port(kFixedLlamaPort);
  platform::kill_port(kFixedRelayPort);
  std::this_thread::sleep_for(config.timings.port_free_pause);

  auto llama = spawn_llama_server(*model);
  if (!llama) return failed(llama.error(), "llama-server could not be started: " + llama.error());

  const std::string llama_url = llama_server_url();
  const HttpClient readiness{config.timings.readiness_request, std::chrono::milliseconds{0}};
  if (const HealthWait outcome = wait_for_child_health(readiness, llama_url, config.timings, *llama);
      outcome != HealthWait::Ready) {
    llama->kill();
    return failed(not_ready_text(outcome, *llama, "llama-server", "llama-server did not become ready"));
  }
  llama_ready().store(true);
  logger()->info("llama-server ready on port {}", kFixedLlamaPort);

  auto relay = spawn_relay(llama_url);
  if (!relay) {
    llama->kill();
    // The program's name is put in front only if the error does not begin with it, so it is not
    // shown twice.
    return failed(relay.error(), relay.error().starts_with("blockrelay") ? relay.error()
                                                                         : "blockrelay could not be started: " + relay.error());
  }
  if (const HealthWait outcome = wait_for_child_health(readiness, server_url(), config.timings, *relay);
      outcome != HealthWait::Ready) {
    relay->kill();
    llama->kill();
    return failed(not_ready_text(outcome, *relay, "blockrelay", "SDAR server did not become ready"));
  }
  set_stage(StartupStage::Ready);
  logger()->info("SDAR server active on port {} — inference stack ready", kFixedRelayPort);
  return ServerChildren{*llama, *relay};
}

}  // namespace lumra::mlx
