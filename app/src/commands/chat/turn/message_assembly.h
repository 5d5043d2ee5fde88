#pragma once
// The messages of a turn's first round: the system prompt, a state block
// standing for older history that does not fit the window, the window of
// recent history, and the user's newest message with its image and the
// open document's context.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands/chat/session_message.h"

namespace lumra::chat::turn {

// Content bytes the history window holds, counting 20 for each message.
inline constexpr size_t HISTORY_WINDOW_BYTES = 4000;

struct HistoryWindow {
  std::vector<SessionMessage> left_out;  // oldest first
  std::vector<SessionMessage> window;    // oldest first
};

// The newest two messages always; older ones while they fit.
HistoryWindow history_window(const std::vector<SessionMessage>& history);

struct FirstRound {
  std::vector<nlohmann::json> messages;
  std::optional<std::string> open_document_id;
};

// `history` ends with the user's new message.
FirstRound assemble_first_round(const std::string& system_prompt, const std::vector<SessionMessage>& history,
                                const std::optional<std::string>& image_base64, const std::string& user_message,
                                const std::optional<std::string>& inline_context);

}  // namespace lumra::chat::turn
