#pragma once
// Which ffmpeg and whisper-cli to start and where the speech model lies.
// Overrides are used as given: a missing program shows up as the failure
// to start it.
#include <filesystem>
#include <optional>
#include <string>

namespace lumra::voice {

inline constexpr const char* kWhisperModelName = "ggml-base.en.bin";

// LUMRA_FFMPEG, else bin/ffmpeg of the development base directory when it
// exists, else "ffmpeg" from PATH.
std::string ffmpeg_program();

// LUMRA_WHISPER, else whisper-cli in the install folders of the helper
// programs, else bin/whisper-cli of the development base directory, else
// "whisper-cli" from PATH.
std::string whisper_binary_path();
// The same with the executable's path given (none skips the install folders).
std::string whisper_binary_path_from(const std::optional<std::filesystem::path>& exe);

// <data dir>/models/ggml-base.en.bin when it exists.
std::optional<std::filesystem::path> whisper_model_path(const std::filesystem::path& data_dir);

}  // namespace lumra::voice
