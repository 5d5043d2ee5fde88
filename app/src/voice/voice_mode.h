#pragma once
// The four voice modes: the key the interface sends, the names it shows and
// the summary instruction that goes back with a transcript.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::voice {

enum class VoiceMode { Idea, Lecture, Group, Standard };

struct VoiceModeTexts {
  std::string_view key;          // "idea"
  std::string_view display;      // "Idea": the transcript's "mode"
  std::string_view list_name;    // "Idea Capture"
  std::string_view description;  // shown in the mode list
  std::string_view prompt;       // the transcript's "summarization_prompt"
};

const VoiceModeTexts& texts_of(VoiceMode mode);

// "idea", "lecture" and "group" exactly; anything else, or none, is Standard.
VoiceMode parse_voice_mode(const std::optional<std::string>& key);

// `voice_get_modes`: {"modes": [{"description", "id", "name"}, ...]} in the
// order standard, idea, lecture, group.
nlohmann::ordered_json voice_modes_json();

}  // namespace lumra::voice
