#pragma once
// The model file commands: whether a usable model lies in the models
// folder, its facts, and removing it. They look only at the fixed path
// <data dir>/models/lumra-Q4_K_M.gguf (never LUMRA_MODEL_PATH) and start
// or stop nothing.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"

namespace lumra::mlx {

// A shorter file is an interrupted or empty download, not a model.
inline constexpr uint64_t kUsableModelBytes = 1024 * 1024;

std::filesystem::path model_file_path(const std::filesystem::path& data_dir);

// "2.4 GB" above 1 GiB, "512 MB" up to it, "—" for 0; halves round to even.
std::string model_size_text(uint64_t bytes);

// {"exists", "path", "size_bytes"}: present from 1 MiB on; otherwise false,
// "" and null.
nlohmann::ordered_json check_model_exists(const std::filesystem::path& data_dir);

// Removes the file when it exists; a missing file is no error. A running
// model server keeps the file it has open.
Status delete_model_file(const std::filesystem::path& data_dir);

// The fixed facts with the file's size text and the readiness of the model
// server, in ascending key order.
nlohmann::ordered_json get_model_info(const std::filesystem::path& data_dir, bool server_ready);

}  // namespace lumra::mlx
