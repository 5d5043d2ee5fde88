#include "relay_fixture.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace lumra::test {

ProcessLaunch relay_launch(const Env& env) {
  ProcessLaunch launch;
  launch.argv = {BLOCKRELAY_PATH};
  // Values inherited from the shell would otherwise change what a test sees.
  launch.unset_env = {"LUMRA_BACKEND_URL", "LUMRA_RLY_PORT", "LUMRA_RLY_HOST", "LUMRA_BACKEND_TIMEOUT",
                    "LUMRA_DENOISE_STEP_MS", "LUMRA_STEP_VARIANCE_MS", "LUMRA_INTER_BLOCK_GAP_MS",
                    "LUMRA_PREFILL_OVERHEAD_MS"};
  launch.set_env = env;
  return launch;
}

RelayProcess::RelayProcess(const Env& env) {
  std::string last_error;
  // The free port may be taken between finding and binding it; try again then.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_port();
    Env with_port = env;
    with_port.emplace_back("LUMRA_RLY_PORT", std::to_string(port_));
    process_ = std::make_unique<ChildProcess>(relay_launch(with_port));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A child that exits, for example because its port was taken, ends the wait early and leads to
    // the next attempt.
    while (std::chrono::steady_clock::now() < deadline && !process_->exit_status()) {
      if (http_get(base_url() + "/health", 1).status == 200) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The error text must be read before reset destroys the child.
    last_error = process_->stderr_text();
    process_.reset();
  }
  throw std::runtime_error("blockrelay did not come up: " + last_error);
}

std::string chunk(const std::string& json_string_literal) {
  return "data: {\"choices\": [{\"delta\": {\"content\": " + json_string_literal +
         "}, \"index\": 0}], \"model\": \"lumra-rly-shielded\"}\n\n";
}

void RelayTest::start(const nlohmann::json& script, const Env& extra_env) {
  standin = std::make_unique<StandinProcess>(script);
  Env env = {{"LUMRA_BACKEND_URL", standin->base_url()}};
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  relay = std::make_unique<RelayProcess>(env);
}

}  // namespace lumra::test
