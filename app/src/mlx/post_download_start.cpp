// The stack start after a model download, on the blocking pool.
#include "mlx/app_runtime.h"
#include "mlx/chat_client.h"
#include "mlx/log.h"
#include "mlx/model_download.h"
#include "mlx/startup_task.h"

namespace lumra::mlx {

inline constexpr std::chrono::seconds kPostDownloadWarmupTimeout{60};

void start_stack_after_download(state::AppHandle app) {
  if (!app.state) return;
  state::AppState& state = *app.state;
  const StackConfig config = stack_config(state);
  const RuntimeSlots slots = runtime_slots(state);

  // Held from the check below until the children are stored. Released any earlier, another starter
  // using this lock could find no children and spawn a second stack.
  std::unique_lock<std::mutex> starting = lock_stack_start();
  // The start-up task may have started a stack while the download ran.
  if (slots.children_held()) {
    logger()->info("Inference stack already running after model download; nothing to start");
    return;
  }
  auto children = spawn_inference_stack(config);
  if (!children) {
    logger()->error("Failed to start inference stack after model download: {}", children.error());
    return;
  }
  if (!slots.store_children(*children)) return;
  // The warm-up has a timeout of 60 seconds, and by now the children are stored, so others who
  // want the lock need not wait for it.
  starting.unlock();

  const auto started = std::chrono::steady_clock::now();
  send_warmup(HttpClient{kPostDownloadWarmupTimeout, std::chrono::milliseconds{0}});
  logger()->info("Model warmup complete after download in {}",
                 format_duration(std::chrono::steady_clock::now() - started));
  // Set after the warm-up call has returned; the release order lets a thread that reads true with
  // acquire also see what was written before.
  state.server_ready.store(true, std::memory_order_release);
}

}  // namespace lumra::mlx
