#pragma once
// Judging a finished round. A small local model often answers in ways the
// turn cannot use as they are: it loops, degenerates, writes broken or too
// many tool calls, calls a file tool for small talk, refuses, answers
// current events from memory, guesses a tool for an ambiguous request,
// echoes a tool result or narrates an edit it never made. The checks run in
// a fixed order and the first that applies decides the round.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "commands/chat/tool_call_parser.h"
#include "commands/chat/turn/chat_events.h"
#include "commands/chat/turn/turn_state.h"
#include "state/tool_metrics.h"

namespace lumra::chat::turn {

inline constexpr std::array<std::string_view, 11> REFUSAL_PHRASES = {
    "as an ai",       "i don't actually perform", "i can't access",          "i don't have access",
    "i cannot access", "i apologize",             "i'm unable to",           "i don't have the ability",
    "i cannot browse", "i cannot open",           "i cannot directly",
};

enum class RoundVerdict {
  EndTurn,    // the turn has its answer
  NextRound,  // a correction or notice was appended to the messages
  RunTools,   // the calls go to the tool path
};

struct RoundJudgement {
  RoundVerdict verdict = RoundVerdict::EndTurn;
  std::vector<ToolCall> calls;  // for RunTools
};

RoundJudgement judge_round(TurnState& turn, TurnEvents& events, state::ToolMetrics& metrics,
                           const std::string& raw_text);

// The answer says the open document was changed, or the user asked for a
// change after a web lookup, while no edit ran and the nudge is still unused.
bool claims_unwritten_edit(const TurnState& turn, std::string_view answer);

// The round's text before its first echo marker, without its tool calls
// (other fenced blocks stay as written).
std::string cleaned_round_text(std::string_view raw_text);

// The first word of at least 4 bytes that is not a common filler word,
// as typed; "*" when there is none.
std::string file_pattern_from(std::string_view message);

}  // namespace lumra::chat::turn
