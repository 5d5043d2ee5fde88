#pragma once
// `voice_save_note`: keeps a recording in voice_notes/ of the data
// directory and stores its transcript as a note.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "state/app_state.h"
#include "common/result.h"

namespace lumra::voice {

struct VoiceNoteRequest {
  std::string audio_base64;
  std::string transcription;
  std::optional<std::string> title;
  std::optional<std::string> voice_mode;  // written into the heading as given
};

// The first 40 characters (Unicode scalar values) of the transcription,
// followed by "..." when it has more.
std::string voice_note_title(std::string_view transcription);

// {"audio_path", "note_id", "title", "transcription"}. The audio file is
// written before the note and stays when the note cannot be stored.
Result<nlohmann::ordered_json> save_voice_note(state::AppState& state, const VoiceNoteRequest& request);

}  // namespace lumra::voice
