#pragma once
// The deterministic summary of earlier history ("asks", "done", "notes",
// "open", "refs") that replaces old messages when a tab's history is over
// budget, built without any model call; plus the small text extractors
// compaction and the prompt need.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/chat/session_message.h"

namespace lumra::chat {

// What a history entry begins with when it holds an earlier state.
inline constexpr std::string_view SESSION_STATE_PREFIX = "[SESSION STATE]";

// The state of `messages` as compact JSON text with sorted keys.
std::string compact_history_to_state(const std::vector<SessionMessage>& messages);

// The first balanced JSON object in the text, when it parses.
std::optional<nlohmann::json> extract_json_object(std::string_view text);

// The id after "Document id:" in the interface's inline context.
std::optional<std::string> extract_doc_id_from_context(std::string_view inline_context);

// LUMRA_CTX_SIZE's value as an unsigned decimal ("+" allowed), or none.
std::optional<unsigned long long> parse_ctx_size(std::string_view value);

}  // namespace lumra::chat
