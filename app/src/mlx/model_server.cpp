/*
 * Starts the model server as a child process and keeps a process-wide record of what the latest
 * one was given. One mutex guards the record and its counter, which change together.
 */
#include "mlx/model_server.h"

#include <algorithm>
#include <mutex>

#include "mlx/env.h"
#include "mlx/llama_args.h"
#include "mlx/log.h"
#include "mlx/sidecar.h"

namespace lumra::mlx {
namespace {

std::mutex launch_mutex;
std::optional<ServerLaunch> latest_launch;
uint64_t launches = 0;

ServerLaunch launch_of(const std::vector<std::string>& args) {
  ServerLaunch launch;
  // Stops one short of the end so that a value always follows the flag. A value that does not
  // parse gives 0.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--ctx-size") launch.context_size = parse_u32(args[i + 1]).value_or(0);
  launch.vision = std::find(args.begin(), args.end(), "--mmproj") != args.end();
  return launch;
}

}  // namespace

Result<ChildHandle> spawn_llama_server(const std::string& model_path) {
  ChildLaunch launch;
  launch.program = find_sidecar("llama-server");
  launch.args = llama_server_args(model_path);
  logger()->info("Spawning llama-server: {} --model {} --port {}", launch.program, model_path, llama_port());
  auto child = spawn_child(launch, LogPump::LlamaServer);
  // A failed start leaves the previous record and the count untouched.
  if (child) record_server_launch(launch_of(launch.args));
  return child;
}

void record_server_launch(std::optional<ServerLaunch> launch) {
  std::lock_guard<std::mutex> guard(launch_mutex);
  latest_launch = launch;
  // Rises even when the new record equals the old one, so a restart with the same arguments still
  // shows.
  ++launches;
}

uint64_t server_launch_count() {
  std::lock_guard<std::mutex> guard(launch_mutex);
  return launches;
}

std::optional<ServerLaunch> last_server_launch() {
  std::lock_guard<std::mutex> guard(launch_mutex);
  return latest_launch;
}

}  // namespace lumra::mlx
