/*
 * Keeps the texts of the voice modes in one constant table and answers from it. A key is parsed
 * into a mode, the mode's value indexes the table, and the JSON mode list is built from the same
 * rows.
 */
#include "voice/voice_mode.h"

#include <array>

namespace lumra::voice {
namespace {

// Rows must stand in the order of the VoiceMode enumerators, because texts_of uses the
// enumerator's value as the index: Standard is 3 and so the last row.
constexpr std::array<VoiceModeTexts, 4> kModes{{
    {"idea", "Idea", "Idea Capture", "Quick thought \u2014 extract core idea, make actionable",
     "This is a quick voice note capturing an idea. Extract the core idea in 1-2 sentences. If there are action "
     "items, list them. Keep it concise and actionable."},
    {"lecture", "Lecture", "Lecture", "Class/talk \u2014 preserve structure, key points, outline",
     "This is a lecture/presentation recording. Create a structured summary with: 1) Main topic, 2) Key points as "
     "bullet list, 3) Important details or examples mentioned, 4) Any questions raised. Preserve the logical "
     "structure."},
    {"group", "Group", "Group Discussion", "Meeting \u2014 topics, decisions, action items",
     "This is a group discussion/meeting recording. Summarize with: 1) Topics discussed, 2) Decisions made, 3) "
     "Action items (who does what), 4) Open questions or unresolved points."},
    {"standard", "Standard", "Standard", "Plain transcription", "Provide a brief, clear summary of what was said."},
}};

}  // namespace

const VoiceModeTexts& texts_of(VoiceMode mode) { return kModes[static_cast<size_t>(mode)]; }

VoiceMode parse_voice_mode(const std::optional<std::string>& key) {
  // An empty optional compares unequal to a string, so a missing key needs no check of its own.
  if (key == "idea") return VoiceMode::Idea;
  if (key == "lecture") return VoiceMode::Lecture;
  if (key == "group") return VoiceMode::Group;
  return VoiceMode::Standard;
}

nlohmann::ordered_json voice_modes_json() {
  nlohmann::ordered_json modes = nlohmann::ordered_json::array();
  // Written out because the list puts Standard first, while the enum has it last.
  for (VoiceMode mode : {VoiceMode::Standard, VoiceMode::Idea, VoiceMode::Lecture, VoiceMode::Group}) {
    const VoiceModeTexts& t = texts_of(mode);
    nlohmann::ordered_json entry;
    // ordered_json keeps insertion order, so these assignments fix the order of the keys.
    entry["description"] = t.description;
    entry["id"] = t.key;
    entry["name"] = t.list_name;
    modes.push_back(std::move(entry));
  }
  nlohmann::ordered_json out;
  out["modes"] = std::move(modes);
  return out;
}

}  // namespace lumra::voice
