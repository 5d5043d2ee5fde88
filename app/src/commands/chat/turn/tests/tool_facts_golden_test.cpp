// What the turn knows of each tool, and the prompts that teach the model
// the tools, kept word for word: the names offered and their order, the
// names scrubbed from answers, the check of a name, the event a success
// sends, the card it shows, and which round checks count it as a web or a
// local lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "commands/chat/known_tools.h"
#include "commands/chat/tool_name_scrubber.h"
#include "commands/chat/tool_result_artifact.h"
#include "commands/chat/turn/chat_events.h"
#include "commands/chat/turn/round_outcome.h"
#include "commands/chat/turn/system_prompt.h"
#include "commands/chat/turn/turn_texts.h"
#include "commands/tools/tests/golden_file.h"
#include "state/tool_metrics.h"

namespace lumra::chat::turn {
namespace {

// Every name a call may carry: the offered tools, the executor's aliases,
// the disabled ones and one that exists nowhere.
std::vector<std::string> every_name() {
  std::vector<std::string> names(KNOWN_TOOL_NAMES.begin(), KNOWN_TOOL_NAMES.end());
  for (const char* extra : {"write_note", "write_file", "execute_code", "edit_image", "no_such_tool"})
    names.push_back(extra);
  return names;
}

// Whether a round that calls `name` first for `message` is corrected.
bool corrected(std::string_view message, const std::string& name) {
  state::EventSink sink;
  state::ToolMetrics metrics;
  TurnEvents events(sink, "t");
  TurnState turn;
  turn.user_message = std::string(message);
  turn.round_counter = 0;
  const std::string raw =
      "On it.\n<tool_call>\n" + nlohmann::json{{"name", name}, {"arguments", nlohmann::json::object()}}.dump() +
      "\n</tool_call>";
  return judge_round(turn, events, metrics, raw).verdict == RoundVerdict::NextRound;
}

std::string validation_text(const ToolValidation& v) {
  switch (v.kind) {
    case ToolValidationKind::Valid:
      return "valid";
    case ToolValidationKind::Unknown:
      return "unknown";
    case ToolValidationKind::Disabled:
      return "disabled (" + v.refusal + ")";
  }
  return "?";
}

TEST(ToolFactsGolden, EveryToolsFactsAndThePromptsStayAsTheyAre) {
  std::string out;
  out += "== offered, in order\n";
  for (std::string_view name : KNOWN_TOOL_NAMES) out += std::string(name) + "\n";
  // Whole words are matched, so the order they are tried in is no fact.
  std::vector<std::string_view> scrubbed(SCRUBBED_TOOL_NAMES.begin(), SCRUBBED_TOOL_NAMES.end());
  std::sort(scrubbed.begin(), scrubbed.end());
  out += "== scrubbed\n";
  for (std::string_view name : scrubbed) out += std::string(name) + "\n";

  out += "== per name: check | change event | card | web | local lookup\n";
  for (const std::string& name : every_name()) {
    out += name + " | " + validation_text(validate_tool(name)) + " | ";
    out += std::string(change_event_for(name).value_or("-")) + " | ";
    if (auto card = artifact_from_result(name, "Done: 'Title' (id: i-1, 2 rows)"))
      out += card->kind + " " + card->href + " " + card->title + " " + card->id;
    else
      out += "-";
    // Current events answered without a web tool are corrected; an
    // ambiguous request answered by a local lookup is corrected.
    out += std::string(" | ") + (corrected("latest news about electric cars", name) ? "-" : "web");
    out += std::string(" | ") + (corrected("find the current battery standards", name) ? "lookup" : "-") + "\n";
  }

  std::string offered;
  for (std::string_view name : KNOWN_TOOL_NAMES) offered += (offered.empty() ? "" : ", ") + std::string(name);
  out += "== unknown tool result\n" + fill_placeholders(UNKNOWN_TOOL_RESULT, {"no_such_tool", offered}) + "\n";
  out += "== system prompt\n" + std::string(SYSTEM_PROMPT_V18) + "\n";
  out += "== legacy system prompt\n" + std::string(SYSTEM_PROMPT_LEGACY) + "\n";
  out += "== product facts\n" + std::string(PRODUCT_FACTS) + "\n";
  golden::expect_matches_golden(std::filesystem::path(LUMRA_TURN_TESTS_DIR) / "golden" / "tool_facts.txt", out);
}

}  // namespace
}  // namespace lumra::chat::turn
