#pragma once
// Cheap, deterministic tests on the user's message, the model's reply and a
// parsed tool call, used to steer a small local model.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumra::chat {

// The canned reply to a greeting, thanks or goodbye, or none.
std::optional<std::string> small_talk_reply(std::string_view message);
// The message contains none of the task words (the casual-message guard).
bool is_casual_message(std::string_view message);
// The call's tool name is one of the read-only probe tools.
bool is_casual_probe(const nlohmann::json& call);
// The message asks for current, external information.
bool is_web_research(std::string_view message);
// A web-search query made from the message.
std::string web_query_from(std::string_view message);
// The model's reply claims it edited the document.
bool implies_doc_edit(std::string_view reply);
// The user's message asks for an edit of the document.
bool requests_doc_edit(std::string_view message);
// External-looking information without saying where to look.
bool is_ambiguous_scope(std::string_view message);
bool is_long_form_request(std::string_view message);
bool is_list_expansion_request(std::string_view message);
// False only when LUMRA_PROMPT_V18 is exactly "0".
bool lumra_v18_mode();

}  // namespace lumra::chat
