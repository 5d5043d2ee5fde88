// The fixed texts and text rules of voice: modes, transcript cleaning and
// note titles.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "voice/transcript.h"
#include "voice/voice_mode.h"
#include "voice/voice_note.h"

namespace lumra::voice {
namespace {

TEST(VoiceMode, OnlyTheThreeExactKeysLeaveStandard) {
  const std::vector<std::pair<std::optional<std::string>, VoiceMode>> cases = {
      {"idea", VoiceMode::Idea},       {"lecture", VoiceMode::Lecture}, {"group", VoiceMode::Group},
      {"standard", VoiceMode::Standard}, {std::nullopt, VoiceMode::Standard}, {"", VoiceMode::Standard},
      {"Idea", VoiceMode::Standard},   {"idea ", VoiceMode::Standard},  {"GROUP", VoiceMode::Standard},
      {"podcast", VoiceMode::Standard},
  };
  for (const auto& [key, mode] : cases) EXPECT_EQ(parse_voice_mode(key), mode) << key.value_or("(none)");
}

TEST(VoiceMode, InstructionsHaveTheirFixedLengthsAndTheListItsOrder) {
  // Lengths in characters; the dashes of the descriptions are em dashes.
  const std::vector<std::pair<VoiceMode, size_t>> lengths = {
      {VoiceMode::Idea, 155}, {VoiceMode::Lecture, 221}, {VoiceMode::Group, 174}, {VoiceMode::Standard, 48}};
  for (const auto& [mode, length] : lengths) EXPECT_EQ(texts_of(mode).prompt.size(), length);
  EXPECT_EQ(texts_of(VoiceMode::Idea).display, "Idea");

  const std::string expected =
      R"({"modes":[{"description":"Plain transcription","id":"standard","name":"Standard"},)"
      R"({"description":"Quick thought — extract core idea, make actionable","id":"idea","name":"Idea Capture"},)"
      R"({"description":"Class/talk — preserve structure, key points, outline","id":"lecture","name":"Lecture"},)"
      R"({"description":"Meeting — topics, decisions, action items","id":"group","name":"Group Discussion"}]})";
  EXPECT_EQ(voice_modes_json().dump(), expected);
}

TEST(Transcript, BlankLinesGoLinesKeepTheirOwnSpacesEndsAreTrimmed) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Two lines with their leading space, an empty line between: the
      // joining space plus the second line's own.
      {" Hello there.\n\n And more.\n", "Hello there.  And more."},
      {" one\r\n two\r\n", "one  two"},
      {"first\n \t \nsecond", "first second"},
      {"\u3000wide space\u3000\n", "wide space"},  // Unicode white space trimmed at the ends
      {"a\rb\n", "a\rb"},                          // a lone CR is part of the line
      {"tail\r", "tail"},                          // ... and white space at the very end
      {"bad \xff byte\n", "bad \xEF\xBF\xBD byte"},
      {"", ""},
      {"\n\n \n\r\n", ""},
  };
  for (const auto& [output, text] : cases) EXPECT_EQ(clean_transcript(output), text) << nlohmann::json(output).dump();
}

TEST(VoiceNoteTitle, FortyCharactersThenThreeDots) {
  const std::string forty(40, 'a');
  const std::string thirty_greek = [] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "\u03bb";  // two bytes each: 60 bytes
    return s;
  }();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {forty, forty},
      {forty + "b", forty + "..."},
      {thirty_greek, thirty_greek},
      {thirty_greek + std::string(10, 'x') + "\U0001F600", thirty_greek + std::string(10, 'x') + "..."},
      {"", ""},
  };
  for (const auto& [transcription, title] : cases) EXPECT_EQ(voice_note_title(transcription), title);
}

}  // namespace
}  // namespace lumra::voice
