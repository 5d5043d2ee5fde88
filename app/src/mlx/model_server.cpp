#include "mlx/model_server.h"

#include "mlx/env.h"
#include "mlx/llama_args.h"
#include "mlx/log.h"
#include "mlx/sidecar.h"

namespace lumra::mlx {

Result<ChildHandle> spawn_llama_server(const std::string& model_path) {
  ChildLaunch launch;
  launch.program = find_sidecar("llama-server");
  launch.args = llama_server_args(model_path);
  logger()->info("Spawning llama-server: {} --model {} --port {}", launch.program, model_path, llama_port());
  return spawn_child(launch, LogPump::LlamaServer);
}

}  // namespace lumra::mlx
