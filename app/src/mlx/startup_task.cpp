/*
 * Runs the start of the inference stack with retries, then warms the model up and publishes the
 * ready flag. Each attempt takes the start lock, checks for a pair already held, starts the stack
 * and stores the result before letting go. The warm-up runs outside the lock.
 */
#include "mlx/startup_task.h"

#include <fmt/format.h>

#include <thread>

#include "mlx/chat_client.h"
#include "mlx/log.h"
#include "mlx/stage.h"

namespace lumra::mlx {

std::string format_duration(std::chrono::nanoseconds elapsed) {
  const auto ns = static_cast<double>(elapsed.count());
  // Shortest text that reads back to the same value, as a debug rendering does.
  if (ns >= 1e9) return fmt::format("{}s", ns / 1e9);
  // 1500000 ns gives "1.5ms" and 1500 ns gives "1.5µs"; below 1000 the integer count is printed as
  // it is.
  if (ns >= 1e6) return fmt::format("{}ms", ns / 1e6);
  if (ns >= 1e3) return fmt::format("{}µs", ns / 1e3);
  return fmt::format("{}ns", elapsed.count());
}

void startup_inference_task(const StackConfig& config, const RuntimeSlots& slots, const std::string& warmup_url) {
  const int attempts = config.timings.startup_attempts;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    std::unique_lock<std::mutex> starting = lock_stack_start();
    if (slots.children_held && slots.children_held()) {
      logger()->info("Inference stack already running; start-up attempt {} not needed", attempt);
      return;
    }
    auto children = spawn_inference_stack(config, attempt < attempts);
    if (!children) {
      logger()->warn("Inference stack attempt {} failed: {}", attempt, children.error());
      // The stage stays Failed, with its reason, through the pause: the
      // next attempt sets Starting itself when it begins.
      starting.unlock();
      // With the lock free during the pause, another starter may succeed; the next attempt then
      // finds its pair and returns.
      if (attempt < attempts) {
        std::this_thread::sleep_for(config.timings.startup_retry_pause);
        continue;
      }
      logger()->error("Inference stack failed after {} attempts — other app features remain usable", attempts);
      return;
    }
    // Stored while the lock is still held; otherwise another starter could see no pair and free
    // the ports under these servers.
    if (slots.store_children && !slots.store_children(*children)) return;
    starting.unlock();
    logger()->info("Inference stack ready — SDAR server active on port {}", kFixedRelayPort);

    const auto started = std::chrono::steady_clock::now();
    send_warmup(HttpClient{config.timings.warmup_timeout, std::chrono::milliseconds{0}}, warmup_url);
    logger()->info("Model warmup complete in {}", format_duration(std::chrono::steady_clock::now() - started));
    // send_warmup's outcome is not examined, so the flag is set once it returns.
    if (slots.server_ready) slots.server_ready->store(true, std::memory_order_release);
    return;
  }
}

}  // namespace lumra::mlx
