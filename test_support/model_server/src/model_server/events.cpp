/*
 * Builds the JSON texts of chat answers: streamed chunks framed as server-sent events, and whole
 * objects for plain answers. The chunk builders return finished text ready to be written, while
 * the object builders return JSON that the caller can still extend before dumping it. Nothing is
 * shared between calls, and only the creation time depends on the clock.
 */
#include "model_server/events.h"

#include <chrono>

namespace lumra::standin {
namespace {

constexpr const char* kModelName = "standin";

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// dump() without an indent escapes line breaks inside strings, so the JSON stays on one line and
// the blank line can only mean the end of the event.
std::string as_event(const nlohmann::json& object) { return "data: " + object.dump() + "\n\n"; }

}  // namespace

std::string delta_event(std::string_view content) {
  nlohmann::json choice = {{"index", 0},
                           {"delta", {{"content", std::string(content)}}},
                           {"finish_reason", nullptr}};
  return as_event({{"choices", {choice}}, {"object", "chat.completion.chunk"}, {"model", kModelName}});
}

std::string finish_event(std::string_view reason) {
  nlohmann::json choice = {{"index", 0},
                           {"delta", nlohmann::json::object()},
                           {"finish_reason", std::string(reason)}};
  return as_event({{"choices", {choice}}, {"object", "chat.completion.chunk"}, {"model", kModelName}});
}

std::string done_event() { return "data: [DONE]\n\n"; }

// A null `reasoning` leaves the member out altogether, whereas a null `text` is kept as "content":
// null.
nlohmann::json completion_object(const nlohmann::json& text, const std::string* reasoning,
                                 const std::string& finish_reason, int seq) {
  nlohmann::json message = {{"role", "assistant"}, {"content", text}};
  if (reasoning != nullptr) message["reasoning_content"] = *reasoning;
  return {{"id", "chatcmpl-standin-" + std::to_string(seq)},
          {"object", "chat.completion"},
          {"created", now_seconds()},
          {"model", kModelName},
          {"choices", {{{"index", 0}, {"message", message}, {"finish_reason", finish_reason}}}}};
}

// Counts changes from space to non-space, so runs of blanks add nothing: "a  b" gives 2 completion
// tokens and a total of 12. A null text counts as 0 words.
nlohmann::json default_usage(const nlohmann::json& text) {
  int words = 0;
  if (text.is_string()) {
    bool in_word = false;
    for (char c : text.get<std::string>()) {
      bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
      if (!space && !in_word) ++words;
      in_word = !space;
    }
  }
  return {{"prompt_tokens", 10}, {"completion_tokens", words}, {"total_tokens", 10 + words}};
}

nlohmann::json error_object(int status, const std::string& message) {
  return {{"error", {{"code", status}, {"message", message}, {"type", "server_error"}}}};
}

}  // namespace lumra::standin
