/*
 * Fills, measures and shortens the message list a tab keeps in memory. Seeding has to come before
 * the turn's own message is appended, because it skips a tab that already has history. Compaction
 * copies the list, builds a state text from the older half, by model or by the local fallback, and
 * then edits the list in a second step. Both work through the shared session store in the
 * application state.
 */
#include "commands/chat/turn/history.h"

#include "commands/chat/session_state.h"
#include "commands/chat/turn/turn_texts.h"
#include "common/text.h"
#include "conversations/conversations.h"
#include "mlx/chat_client.h"
#include "store/ids.h"

namespace lumra::chat::turn {
namespace {

// The list is halved, so a compaction replaces at least 4 entries with one.
constexpr size_t kMinMessagesToCompact = 8;
// Shorter excerpts are not worth a model request and go straight to the state built locally.
constexpr size_t kMinExcerptBytesForModel = 200;
constexpr float kCompactionTemperature = 0.3f;
constexpr uint32_t kCompactionMaxTokens = 1024;

// Keeps the stored order and drops other roles as well as missing or blank content. Trimming
// serves only the blank test; the content is kept untrimmed.
std::vector<SessionMessage> stored_dialogue(const std::vector<store::StoredMessage>& stored) {
  std::vector<SessionMessage> kept;
  for (const auto& m : stored) {
    if (m.role != "user" && m.role != "assistant") continue;
    if (!m.content || text::trim(*m.content).empty()) continue;
    kept.push_back({m.id, m.role, *m.content, m.created_at});
  }
  return kept;
}

// Two messages read "[user]: hi", a blank line, then "[assistant]: hello".
std::string excerpt_of(const std::vector<SessionMessage>& messages) {
  std::string excerpt;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) excerpt += "\n\n";
    excerpt += fill_placeholders("[{}]: {}", {messages[i].role, messages[i].content});
  }
  return excerpt;
}

// The state asked of the model, or none when the request fails or its
// answer holds no JSON object.
std::optional<std::string> state_from_model(state::AppState& state, const std::string& excerpt) {
  const mlx::ChatMessages request = {
      {{"role", "system"}, {"content", COMPACTOR_SYSTEM_PROMPT}},
      {{"role", "user"}, {"content", fill_placeholders(COMPACT_REQUEST_TEMPLATE, {excerpt})}}};
  auto answer = mlx::chat_completion(*state.long_client, state.chat_backend_url, request, kCompactionTemperature,
                                     kCompactionMaxTokens);
  if (!answer) return std::nullopt;
  auto object = extract_json_object(*answer);
  if (!object || !object->is_object()) return std::nullopt;
  // Writing the parsed object out again drops any prose the model put around it. An empty object
  // becomes "{}", which the caller takes as nothing to store.
  return object->dump();
}

}  // namespace

size_t compaction_budget(const char* ctx_size) {
  if (ctx_size == nullptr) return DEFAULT_COMPACTION_BUDGET;
  auto size = parse_ctx_size(ctx_size);
  if (!size) return DEFAULT_COMPACTION_BUDGET;
  // The comparison keeps the unsigned subtraction from wrapping for small contexts. A size of 6000
  // leaves 2000 spare and gives 8000 bytes; 8192 would give 16768 and is capped at 16000; 5000
  // leaves just 1000 and gets the default.
  const unsigned long long spare = *size > 4000 ? *size - 4000 : 0;
  if (spare <= 1000) return DEFAULT_COMPACTION_BUDGET;
  return static_cast<size_t>(std::min<unsigned long long>(4 * spare, 16000));
}

SessionMessage new_session_message(std::string role, std::string content) {
  return {store::new_id(), std::move(role), std::move(content), store::now_rfc3339()};
}

void seed_history(state::AppState& state, const std::string& tab_id, const std::optional<std::string>& conversation_id,
                  size_t budget) {
  if (!conversation_id) return;
  if (state.chat_sessions.has_history(tab_id)) return;
  // Stays empty when the store is busy or the load fails, and the tab is then left unseeded.
  std::vector<SessionMessage> kept;
  state::try_with_store(state, [&](store::LocalStore& db) {
    auto stored = store::conv_load_recent_dialogue(db, *conversation_id, SEED_WINDOW_BUDGETS * budget);
    if (stored) kept = stored_dialogue(*stored);
  });
  if (kept.empty()) return;
  state.chat_sessions.seed(tab_id, std::move(kept));
}

void compact_history_if_needed(state::AppState& state, TurnEvents& events, const std::string& tab_id, size_t budget) {
  std::vector<SessionMessage> history;
  // Only measures and copies, so the slow work below runs on a snapshot. A budget of 0 makes any
  // content at all count as too much. An empty copy means no compaction is due.
  state.chat_sessions.edit(tab_id, [&](const std::vector<SessionMessage>& list) {
    size_t total = 0;
    for (const auto& m : list) total += m.content.size();
    if (total > budget && list.size() >= kMinMessagesToCompact) history = list;
  });
  if (history.empty()) return;
  // An odd count leaves the extra message on the recent side: of 9, 4 are compacted and 5 stay.
  const size_t half = history.size() / 2;
  const std::vector<SessionMessage> older(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(half));
  // Sent before the model request, which can take a while, so the interface has a status to show.
  events.thinking();

  const std::string excerpt = excerpt_of(older);
  std::optional<std::string> compacted;
  if (excerpt.size() >= kMinExcerptBytesForModel) compacted = state_from_model(state, excerpt);
  if (!compacted) compacted = compact_history_to_state(older);
  // Nothing worth keeping was found, so the history stays uncut rather than losing its older half.
  if (compacted->empty() || *compacted == "{}") return;

  SessionMessage entry = new_session_message("assistant", fill_placeholders(SESSION_STATE_ENTRY, {*compacted}));
  state.chat_sessions.edit(tab_id, [&](std::vector<SessionMessage>& list) {
    // The list may have changed since the snapshot, so the cut is clamped to its present length.
    // Counting from the front spares messages appended meanwhile: 10 entries become the state
    // entry plus 5.
    const auto end = list.begin() + static_cast<std::ptrdiff_t>(std::min(half, list.size()));
    list.erase(list.begin(), end);
    list.insert(list.begin(), std::move(entry));
  });
}

}  // namespace lumra::chat::turn
