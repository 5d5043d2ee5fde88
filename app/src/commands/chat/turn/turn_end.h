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
#include "common/result.h"

namespace lumra::chat::turn {

// The preface and the answer as the user is given them.
std::string final_answer(const TurnState& turn);

// Answers {content, conversation_id, id, role, timestamp}.
nlohmann::ordered_json finish_turn(state::AppState& state, TurnState& turn, TurnEvents& events,
                                   const TurnRequest& request);

// A turn whose model call failed: the user's message and the error as the
// interface shows it ("Error: " and the text, after any text already
// shown) are stored as the turn's record, in the turn's conversation or a
// new one, so the question survives a reload and can be sent again. With
// `into_history` the tab's history gets the same answer, so a message the
// model could not take is no longer among the newest two the next prompt
// always keeps. Returns `error` unchanged.
std::string record_failed_turn(state::AppState& state, const TurnState& turn, const TurnRequest& request,
                               const std::string& error, bool into_history = false);

}  // namespace lumra::chat::turn
