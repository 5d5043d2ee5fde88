#pragma once
// Which GGUF file the model server loads: LUMRA_MODEL_PATH when it names an
// existing path, else the model file in the models folder of the
// application data directory.
#include <filesystem>
#include <string>

#include "common/result.h"

namespace lumra::mlx {

inline constexpr const char* kModelFileName = "lumra-Q4_K_M.gguf";
inline constexpr const char* kProjectorFileName = "mmproj.gguf";

// <data dir>/models: also where the download puts the file.
std::filesystem::path models_dir(const std::filesystem::path& data_dir);

// The path to load, or the no-model error naming the models folder. Writes
// no log line and creates nothing.
Result<std::string> locate_model(const std::filesystem::path& data_dir);

}  // namespace lumra::mlx
