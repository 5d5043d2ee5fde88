#pragma once
// Running the tool calls a round ended in: each is checked against the
// known tools, recorded in the tool audit, run through the tool executor,
// announced to the interface, and its result fed back to the model in the
// next round. A successful ask_user call ends the turn with its question.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "commands/chat/tool_call_parser.h"
#include "commands/chat/turn/chat_events.h"
#include "commands/chat/turn/turn_state.h"
#include "commands/tools/execute_tool.h"
#include "state/app_state.h"

namespace lumra::chat::turn {

using ToolRunner = std::function<tools::ToolOutcome(std::string_view name, const nlohmann::json& args,
                                                    const tools::ToolContext& context)>;

enum class ToolRoundEnd { NextRound, EndTurn };

ToolRoundEnd run_tool_round(state::AppState& state, TurnState& turn, TurnEvents& events,
                            const std::optional<std::string>& scope_id, const std::vector<ToolCall>& calls,
                            const std::string& raw_text, const ToolRunner& run_tool);

// The id a result names after "id: ", up to ")" or ",".
std::string result_item_id(std::string_view result);

}  // namespace lumra::chat::turn
