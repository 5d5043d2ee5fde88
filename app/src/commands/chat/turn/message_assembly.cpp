/*
 * Builds the message list for the first model call from the system prompt, the stored history and
 * what the user attached. The history is split by size first, and the part that falls out is
 * condensed into a second system message. The image and then the document context are worked into
 * the last message, in that order, because an image replaces that message and would discard
 * context already added.
 */
#include "commands/chat/turn/message_assembly.h"

#include "commands/chat/session_state.h"
#include "commands/chat/turn/turn_texts.h"
#include "common/text.h"

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;

constexpr size_t kPerMessageOverhead = 20;
constexpr size_t kAlwaysKept = 2;

Json message(std::string_view role, std::string_view content) { return Json{{"content", content}, {"role", role}}; }

std::string image_url(const std::string& base64) {
  // The prefix alone decides the type; data without it is labelled PNG.
  const std::string_view mime = std::string_view(base64).starts_with("/9j/") ? "image/jpeg" : "image/png";
  return fill_placeholders("data:{};base64,{}", {mime, base64});
}

}  // namespace

HistoryWindow history_window(const std::vector<SessionMessage>& history) {
  const size_t n = history.size();
  const size_t kept_always = std::min(kAlwaysKept, n);
  size_t first = n - kept_always;
  size_t running = 0;
  // The newest two are counted but not limited: two of 3000 bytes make 6040, over the window size,
  // and no older one is added.
  for (size_t i = first; i < n; ++i) running += history[i].content.size() + kPerMessageOverhead;
  while (first > 0) {
    const size_t length = history[first - 1].content.size();
    // Stops at the first message that does not fit, even if a still older one would, so the window
    // has no gaps. With 2040 bytes used, a message of 1900 brings the sum to 3960, and one of 20
    // then fills the window exactly.
    if (running + length + kPerMessageOverhead > HISTORY_WINDOW_BYTES) break;
    running += length + kPerMessageOverhead;
    --first;
  }
  const auto split = history.begin() + static_cast<std::ptrdiff_t>(first);
  return {{history.begin(), split}, {split, history.end()}};
}

FirstRound assemble_first_round(const std::string& system_prompt, const std::vector<SessionMessage>& history,
                                const std::optional<std::string>& image_base64, const std::string& user_message,
                                const std::optional<std::string>& inline_context) {
  FirstRound round;
  auto& messages = round.messages;
  messages.push_back(message("system", system_prompt));
  HistoryWindow split = history_window(history);
  if (!split.left_out.empty())
    messages.push_back(message("system", fill_placeholders(SESSION_STATE_BLOCK, {compact_history_to_state(split.left_out)})));
  for (const auto& entry : split.window) messages.push_back(message(entry.role, entry.content));

  if (image_base64) {
    // The history already ends with this user message as plain text, so it is taken out to avoid
    // sending it twice. The size check keeps the system prompt when the history was empty.
    if (messages.size() > 1) messages.pop_back();
    Json parts = Json::array({Json{{"text", user_message}, {"type", "text"}},
                              Json{{"image_url", {{"url", image_url(*image_base64)}}}, {"type", "image_url"}}});
    messages.push_back(Json{{"content", std::move(parts)}, {"role", "user"}});
  }

  if (inline_context) {
    // The id is taken even when the context is blank or ends up attached to no message.
    round.open_document_id = extract_doc_id_from_context(*inline_context);
    const std::string_view ctx = text::trim(*inline_context);
    Json& last = messages.back();
    // With an empty history and no image the last message is the system prompt, which must not
    // receive the context.
    if (!ctx.empty() && last["role"] == "user") {
      Json& content = last["content"];
      if (content.is_string()) {
        content = fill_placeholders("{}\n\n{}", {ctx, content.get<std::string>()});
      } else if (content.is_array()) {
        // With an image the context becomes a text part of its own at the front, so it precedes
        // the user's words just as in the plain string case.
        content.insert(content.begin(), Json{{"text", fill_placeholders("{}\n\n", {ctx})}, {"type", "text"}});
      }
    }
  }
  return round;
}

}  // namespace lumra::chat::turn
