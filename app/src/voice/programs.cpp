/*
 * Looks for each program in a fixed order and returns the first hit, with the bare name as the
 * last resort for a search through PATH. Only the override and that bare name are returned without
 * testing that the file exists.
 */
#include "voice/programs.h"

#include "mlx/env.h"
#include "mlx/model_path.h"
#include "mlx/sidecar.h"

namespace lumra::voice {

std::string ffmpeg_program() {
  if (auto value = mlx::env_text("LUMRA_FFMPEG")) return *value;
  if (auto dev = mlx::dev_base_dir() / "bin" / "ffmpeg"; mlx::path_exists(dev)) return dev.string();
  return "ffmpeg";
}

std::string whisper_binary_path_from(const std::optional<std::filesystem::path>& exe) {
  if (auto value = mlx::env_text("LUMRA_WHISPER")) return *value;
  for (const auto& folder : mlx::install_folders(exe))
    if (auto candidate = folder.dir / "whisper-cli"; mlx::path_exists(candidate)) return candidate.string();
  if (auto dev = mlx::dev_base_dir() / "bin" / "whisper-cli"; mlx::path_exists(dev)) return dev.string();
  return "whisper-cli";
}

std::string whisper_binary_path() { return whisper_binary_path_from(mlx::current_executable()); }

std::optional<std::filesystem::path> whisper_model_path(const std::filesystem::path& data_dir) {
  std::filesystem::path model = mlx::models_dir(data_dir) / kWhisperModelName;
  // Unlike the programs, the model has no fallback name, so the caller must handle the empty
  // result.
  if (!mlx::path_exists(model)) return std::nullopt;
  return model;
}

}  // namespace lumra::voice
