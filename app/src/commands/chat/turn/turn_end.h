#pragma once
// The end of every turn that got past its readiness check: the final
// answer is tidied, the interface gets it if it has not seen it and then
// "done", the conversation is created when the turn had none, a reward
// record is stored, and the tab's history (not for a one-shot call) and
// the stored conversation get the user's message and the answer.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands/chat/turn/chat_events.h"
#include "commands/chat/turn/turn_state.h"
#include "state/app_state.h"
#include "store/result.h"

namespace lumra::chat::turn {

// The preface and the answer as the user is given them.
std::string final_answer(const TurnState& turn);

// Answers {content, conversation_id, id, role, timestamp}.
nlohmann::ordered_json finish_turn(state::AppState& state, TurnState& turn, TurnEvents& events,
                                   const TurnRequest& request);

}  // namespace lumra::chat::turn
