#pragma once
// The wire texts of an OpenAI-compatible model server, as the stand-in
// writes them. Tests use them to build exact byte steps.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumra::standin {

// "data: {…"delta":{"content":…}…}" and a blank line.
std::string delta_event(std::string_view content);
// The last event of a stream: an empty delta with its finish reason.
std::string finish_event(std::string_view reason);
std::string done_event();

// A non-streamed chat-completion object.
nlohmann::json completion_object(const nlohmann::json& text, const std::string* reasoning,
                                 const std::string& finish_reason, int seq);

// Default usage for a reply text: word counts, enough to look real.
nlohmann::json default_usage(const nlohmann::json& text);

nlohmann::json error_object(int status, const std::string& message);

}  // namespace lumra::standin
