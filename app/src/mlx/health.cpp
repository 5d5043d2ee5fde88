/*
 * Asks a server's health URL repeatedly until it succeeds, the deadline passes or a watched child
 * exits. Both public functions run the same loop; one passes no child and reduces the result to
 * true or false.
 */
#include "mlx/health.h"

#include "mlx/log.h"

#include <thread>

namespace lumra::mlx {
namespace {

HealthWait poll_health(const HttpClient& client, const std::string& base_url, const RuntimeTimings& timings,
                       const ChildHandle* child) {
  using Clock = std::chrono::steady_clock;
  const std::string url = base_url + "/health";
  const auto started = Clock::now();
  const auto deadline = started + timings.health_deadline;
  for (unsigned attempt = 1;; ++attempt) {
    // Tested before the request, so a different server answering on the same port is not taken for
    // a child already known to have exited.
    if (child && child->exited()) {
      logger()->warn("{} exited while it was waited for", base_url);
      return HealthWait::Exited;
    }
    // A request begun just before the deadline still runs to its end, so the whole wait can exceed
    // the deadline by that request and one sleep.
    if (Clock::now() >= deadline) {
      const double waited = std::chrono::duration<double>(Clock::now() - started).count();
      logger()->warn("Timeout waiting for {} after {:.1f}s total time", base_url, waited);
      return HealthWait::TimedOut;
    }
    if (attempt % 20 == 0) logger()->info("Still waiting for {} (attempt {})...", base_url, attempt);
    auto status = http_get_status(client, url);
    if (status && *status >= 200 && *status <= 299) {
      logger()->info("{} responded OK", url);
      return HealthWait::Ready;
    }
    // Only transport failures of the first two attempts are logged here; an answer such as 503 is
    // retried without this message.
    if (!status && attempt <= 2) logger()->info("Waiting for {} (not ready yet: {})", url, status.error());
    std::this_thread::sleep_for(timings.health_poll);
  }
}

}  // namespace

bool wait_for_health(const HttpClient& client, const std::string& base_url, const RuntimeTimings& timings) {
  return poll_health(client, base_url, timings, nullptr) == HealthWait::Ready;
}

HealthWait wait_for_child_health(const HttpClient& client, const std::string& base_url, const RuntimeTimings& timings,
                                 const ChildHandle& child) {
  return poll_health(client, base_url, timings, &child);
}

}  // namespace lumra::mlx
