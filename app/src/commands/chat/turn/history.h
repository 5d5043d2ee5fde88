#pragma once
// A tab's in-memory history: seeded from the stored conversation when the
// tab opens one, grown by each turn, and compacted when its messages grow
// past the budget (the older half becomes one "[SESSION STATE]" entry).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/chat/session_message.h"
#include "commands/chat/turn/chat_events.h"
#include "state/app_state.h"

namespace lumra::chat::turn {

inline constexpr size_t DEFAULT_COMPACTION_BUDGET = 4000;

// The budget in content bytes for a LUMRA_CTX_SIZE value (null: unset).
size_t compaction_budget(const char* ctx_size);

// A new history entry stamped now.
SessionMessage new_session_message(std::string role, std::string content);

// How many compaction budgets of stored content seeding reads: a history
// that size is compacted down on the first turn anyway, so older messages
// could not reach the prompt.
inline constexpr size_t SEED_WINDOW_BUDGETS = 8;

// Fills an empty tab from the stored conversation's newest user and
// assistant messages, SEED_WINDOW_BUDGETS times `budget` content bytes of
// them. Never waits for the store: when it is busy the turn goes on
// without the stored history.
void seed_history(state::AppState& state, const std::string& tab_id, const std::optional<std::string>& conversation_id,
                  size_t budget = DEFAULT_COMPACTION_BUDGET);

// Compacts when the tab holds at least 8 messages of more than `budget`
// content bytes. The model is asked for the state (the history lock is not
// held meanwhile); a failed or unusable answer falls back to the state
// built without a model.
void compact_history_if_needed(state::AppState& state, TurnEvents& events, const std::string& tab_id, size_t budget);

}  // namespace lumra::chat::turn
