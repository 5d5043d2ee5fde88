#pragma once
// One chat turn for one tab, from the user's message to the stored answer:
// the small-talk shortcut, then under the generation lock the history, the
// readiness check, the prompt, rounds of streamed model calls with their
// checks and tool calls, and the end of the turn.
#include <nlohmann/json.hpp>

#include "commands/chat/turn/tool_path.h"
#include "commands/chat/turn/turn_state.h"
#include "state/app_state.h"
#include "common/result.h"

namespace lumra::chat::turn {

// What a turn calls outside itself that tests may replace.
struct TurnDeps {
  ToolRunner run_tool = tools::execute_tool;
};

// The command's answer, or the error text of a failed model request.
// The request's message moves into the turn, which every step reads it from.
Result<nlohmann::ordered_json> run_chat_turn(state::AppState& state, TurnRequest request, const TurnDeps& deps = {});

}  // namespace lumra::chat::turn
