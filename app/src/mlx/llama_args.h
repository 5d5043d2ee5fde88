#pragma once
// The model server's command line, built from the model path and the
// LUMRA_* settings read afresh at each start.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumra::mlx {

// Physical memory in bytes; none when it cannot be read.
using MemoryProbe = std::function<std::optional<uint64_t>()>;

// 99 when the memory holds the model file plus 3 GiB, else 0. Unknown
// memory counts as unlimited; an unreadable model size as unlimited need.
int32_t gpu_layers_for(const std::string& model_path, std::optional<uint64_t> memory);

// Every argument after the program name, in the server's expected order.
// The probe (default: the machine's memory size) runs only when
// LUMRA_GPU_LAYERS gives no number.
std::vector<std::string> llama_server_args(const std::string& model_path,
                                           const MemoryProbe& memory = {});

}  // namespace lumra::mlx
