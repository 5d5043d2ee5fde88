#pragma once
// Starting `llama-server` for a model file.
#include <cstdint>
#include <optional>
#include <string>

#include "mlx/child_process.h"
#include "common/result.h"

namespace lumra::mlx {

// Starts the model server found by the helper lookup with the arguments of
// llama_server_args, its error output read into the log. Returns once the
// process runs; readiness is wait_for_health's business.
Result<ChildHandle> spawn_llama_server(const std::string& model_path);

// What the latest started model server was given, for the chat turn's
// checks before it sends a prompt: the context size in tokens and whether
// it has a vision projector.
struct ServerLaunch {
  uint32_t context_size = 0;
  bool vision = false;
};
std::optional<ServerLaunch> last_server_launch();
// What spawn_llama_server records after each start (tests set it).
void record_server_launch(std::optional<ServerLaunch> launch);
// How many launches were recorded: what was learnt from one server (its
// token counts) holds until this changes.
uint64_t server_launch_count();

}  // namespace lumra::mlx
