#pragma once
// `voice_transcribe`: a recorded clip, Base64 from the interface, converted
// by ffmpeg to 16 kHz mono 16-bit WAV and transcribed by whisper-cli.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "state/app_handle.h"
#include "common/result.h"
#include "voice/run_program.h"

namespace lumra::voice {

// ffmpeg -y -i <input> -ar 16000 -ac 1 -c:a pcm_s16le <output>.
Status convert_to_wav(const std::filesystem::path& input, const std::filesystem::path& output);

// whisper-cli -m <model> -f <wav> --no-timestamps -l en, both outputs kept.
Result<ProgramEnd> run_whisper(const std::string& binary, const std::filesystem::path& model,
                               const std::filesystem::path& wav);

// The whole transcription: {"mode", "summarization_prompt", "text"}.
// Transcriptions run one at a time, as they share the files
// tmp/voice_input.webm and tmp/voice_input.wav of the data directory; a
// success removes both, a failure leaves them for the next run to
// overwrite. whisper-cli runs on the blocking pool when there is one.
Result<nlohmann::ordered_json> transcribe(const state::AppHandle& app, const std::string& audio_base64,
                                          const std::optional<std::string>& voice_mode);

}  // namespace lumra::voice
