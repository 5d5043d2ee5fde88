/*
 * Turns the model path, the LUMRA_* settings and the machine's memory into the model server's
 * argument list. A setting that gives no value falls back to a default, except the GPU layer
 * count, which gpu_layers_for derives from the file size.
 */
#include "mlx/llama_args.h"

#include <sys/stat.h>

#include <filesystem>
#include <limits>

#include "mlx/env.h"
#include "mlx/model_path.h"
#include "mlx/sidecar.h"
#include "platform/memory.h"

namespace lumra::mlx {

int32_t gpu_layers_for(const std::string& model_path, std::optional<uint64_t> memory) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  constexpr uint64_t kHeadroom = 3ull * 1024 * 1024 * 1024;
  const uint64_t have = memory.value_or(kMax);
  uint64_t need = kMax;
  struct stat info {};
  if (::stat(model_path.c_str(), &info) == 0) {
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    // Avoids wrapping past the 64-bit maximum. A 4 GiB model needs 7 GiB, so 8 GiB of memory gives
    // 99 and 6 GiB gives 0. If both figures are unknown they are equal, and the answer is 99.
    need = size > kMax - kHeadroom ? kMax : size + kHeadroom;
  }
  return have >= need ? 99 : 0;
}

std::vector<std::string> llama_server_args(const std::string& model_path, const MemoryProbe& memory) {
  const uint16_t port = llama_port();
  const uint32_t ctx_size = env_u32("LUMRA_CTX_SIZE", 8192);
  std::optional<int32_t> layers = env_i32("LUMRA_GPU_LAYERS");
  if (!layers) layers = gpu_layers_for(model_path, memory ? memory() : platform::total_memory_bytes());
  const std::string load_mode = env_text("LUMRA_LOAD_MODE").value_or("mmap");
  const int32_t parallel = env_i32("LUMRA_PARALLEL").value_or(1);
  bool reasoning_off = true;
  if (auto reasoning = env_text("LUMRA_REASONING")) {
    const std::string& r = *reasoning;
    // Setting bit 0x20 folds ASCII case, so "off", "OFF" and "Off" all match. Unset also means
    // off; another value, such as "on", leaves the flag out of the command line.
    reasoning_off = r.size() == 3 && (r[0] | 0x20) == 'o' && (r[1] | 0x20) == 'f' && (r[2] | 0x20) == 'f';
  }

  std::vector<std::string> args{"--model", model_path, "--port", std::to_string(port),
                                "--ctx-size", std::to_string(ctx_size), "--n-gpu-layers",
                                std::to_string(*layers)};
  const std::filesystem::path model(model_path);
  // The projector is looked for beside the model file; a bare file name has no parent path, so
  // none is looked for.
  if (model.has_parent_path()) {
    const std::filesystem::path projector = model.parent_path() / kProjectorFileName;
    if (path_exists(projector)) {
      args.push_back("--mmproj");
      args.push_back(projector.string());
    }
  }
  for (const char* item : {"--flash-attn", "on", "--load-mode"}) args.emplace_back(item);
  args.push_back(load_mode);
  args.push_back("--parallel");
  args.push_back(std::to_string(parallel));
  for (const char* item : {"--cache-reuse", "256", "--cont-batching"}) args.emplace_back(item);
  if (reasoning_off) {
    args.emplace_back("--reasoning");
    args.emplace_back("off");
  }
  return args;
}

}  // namespace lumra::mlx
