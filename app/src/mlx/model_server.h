#pragma once
// Starting `llama-server` for a model file.
#include <string>

#include "mlx/child_process.h"
#include "common/result.h"

namespace lumra::mlx {

// Starts the model server found by the helper lookup with the arguments of
// llama_server_args, its error output read into the log. Returns once the
// process runs; readiness is wait_for_health's business.
Result<ChildHandle> spawn_llama_server(const std::string& model_path);

}  // namespace lumra::mlx
