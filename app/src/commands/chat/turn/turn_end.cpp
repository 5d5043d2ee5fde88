/*
 * Closes a chat turn in one of two ways. finish_turn joins and cleans what the rounds collected,
 * makes sure the interface has it, and uses that one text for timing, the reward record, the tab's
 * history and the store. record_failed_turn builds an answer from the error instead and only
 * records it, with no events and no reward record. Both settle the conversation through
 * conversation_for before store_messages can write to it. A failed store call is logged as a
 * warning and does not stop the turn from ending.
 */
#include "commands/chat/turn/turn_end.h"

#include <mutex>
#include <vector>

#include "commands/chat/answer_cleanup.h"
#include "commands/chat/turn/history.h"
#include "commands/chat/turn/turn_log.h"
#include "commands/chat/turn/turn_texts.h"
#include "common/text.h"
#include "conversations/conversations.h"
#include "reward/reward.h"
#include "commands/chat/turn/reward_verifier/reward_verifier.h"
#include "store/ids.h"

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;

// Compared with trimmed bytes, not characters, so text outside ASCII reaches the limit with fewer
// characters.
constexpr size_t kShortAnswerBytes = 120;
// How the interface shows a failed turn's error.
constexpr std::string_view FAILED_TURN_PREFIX = "Error: ";

// The turn's conversation: the one it was given, else a new one. None when
// none could be made; the turn is then not saved, and says so.
std::optional<std::string> conversation_for(state::AppState& state, const TurnRequest& request) {
  // An id the request carries is passed on as it is, with no lookup in the store.
  if (request.conversation_id) return request.conversation_id;
  Result<store::Conversation> created = state::with_store(state, [&](store::LocalStore& db) {
    return store::conv_create(db, std::nullopt, "general", request.deep_think, std::nullopt);
  });
  if (!created) {
    turn_log()->warn("No conversation could be created, turn not saved: {}", created.error());
    return std::nullopt;
  }
  return created->id;
}

void store_reward(state::AppState& state, const TurnState& turn, const std::string& final) {
  state::with_store(state, [&](store::LocalStore& db) {
    const auto verdict = reward_verifier::verify_response(turn.user_message, final, std::nullopt);
    const size_t bytes = text::trim(final).size();
    // An empty answer does not count as short: 0 bytes gives false, 1 to 119 true, 120 and more
    // false.
    const bool short_answer = bytes >= 1 && bytes < kShortAnswerBytes;
    if (auto stored = store::reward_create(db, reward_verifier::to_record(turn.user_message, verdict, short_answer));
        !stored)
      turn_log()->warn("reward_create failed: {}", stored.error());
  });
}

// Appends the turn's two messages to the stored conversation; the stored
// ones are neither read nor rewritten, and a failure adds neither.
void store_messages(state::AppState& state, const TurnState& turn, const std::string& conversation_id,
                    const SessionMessage& answer) {
  state::with_store(state, [&](store::LocalStore& db) {
    // Filled in place: the rows are the only copies the store call needs.
    std::vector<store::StoredMessage> rows(2);
    // The vector already has its two rows and never grows, so this reference and the one to the
    // second row stay valid.
    store::StoredMessage& user = rows[0];
    user.id = store::new_id();
    user.conversation_id = conversation_id;
    user.role = "user";
    user.content = turn.user_message;
    user.image_url = turn.image;
    user.created_at = turn.user_created_at;
    store::StoredMessage& assistant = rows[1];
    // The answer keeps the id it was made with, so the stored row matches the tab's history and
    // the reply; the user's row gets a fresh one.
    assistant.id = answer.id;
    assistant.conversation_id = conversation_id;
    assistant.role = "assistant";
    assistant.content = answer.content;
    assistant.created_at = answer.timestamp;
    if (auto saved = store::conv_append_messages(db, conversation_id, rows); !saved)
      turn_log()->warn("Messages of conversation {} could not be saved: {}", conversation_id, saved.error());
  });
}

}  // namespace

std::string final_answer(const TurnState& turn) {
  std::string joined = turn.answer;
  // The blank line goes in only when both parts exist: "Let me look." and "Done." join as "Let me
  // look.\n\nDone.", while a preface alone gets no trailing break.
  if (!turn.preface.empty()) joined = turn.answer.empty() ? turn.preface : turn.preface + "\n\n" + turn.answer;
  // Cleaning runs first, so the acknowledgement is looked for at the end of the cleaned text.
  return strip_trailing_ack(clean_stream_text(joined));
}

std::string record_failed_turn(state::AppState& state, const TurnState& turn, const TurnRequest& request,
                               const std::string& error, bool into_history) {
  // What the user already read stays, the error after it.
  const std::string_view shown = text::trim(turn.turn_visible);
  std::string content = std::string(FAILED_TURN_PREFIX) + error;
  if (!shown.empty()) content = std::string(shown) + "\n\n" + content;
  const SessionMessage answer = new_session_message("assistant", std::move(content));
  // A one-shot turn stays out of the history even when the caller asks for it.
  if (into_history && !turn.one_shot) state.chat_sessions.append(turn.tab_id, answer);
  if (const std::optional<std::string> conversation_id = conversation_for(state, request))
    store_messages(state, turn, *conversation_id, answer);
  return error;
}

nlohmann::ordered_json finish_turn(state::AppState& state, TurnState& turn, TurnEvents& events,
                                   const TurnRequest& request) {
  std::string final = final_answer(turn);
  // A round that gave nothing usable is not stored as an empty answer;
  // a cancelled turn keeps what the user saw, even nothing.
  if (final.empty() && !turn.cancelled()) {
    final = std::string(FALLBACK_ANSWER);
    // Text already streamed is rolled back before the fallback is sent, so the fallback replaces
    // it instead of following it.
    if (turn.first_visible) events.stream_rollback(0);
    events.delta(final);
    // Keeps the check further down from sending the fallback a second time.
    turn.answer_shown = true;
  }
  if (turn.degeneration_kind)
    turn_log()->info("Turn ended on a degenerated round ({}) — delivered {} chars of clean prefix",
                     *turn.degeneration_kind, text::char_count(final));
  state.cancel_flags.remove(turn.tab_id);
  if (!turn.answer_shown && !turn.first_visible && !final.empty()) events.delta(final);

  TimingInputs measured{turn.started, Clock::now(), turn.first_visible, final, turn.decode_seconds, turn.visible_chars};
  // The server's own timings win over usage counts; with usage alone there is a token count but no
  // decode time, and with neither both fields keep their defaults.
  if (turn.server_timed) {
    measured.server_tokens = turn.server_tokens;
    measured.server_decode_ms = turn.server_decode_ms;
  } else if (turn.usage_tokens > 0) {
    measured.server_tokens = turn.usage_tokens;
  }
  const TurnTiming timing = compute_timing(measured);
  if (timing.decode_tok_per_s && *timing.decode_tok_per_s > 0)
    state.inference.record_decode_speed(*timing.decode_tok_per_s);

  // Settled before "done" because that event carries the id, or none when no conversation could be
  // made.
  const std::optional<std::string> conversation_id = conversation_for(state, request);
  events.done(conversation_id, timing);
  store_reward(state, turn, final);

  SessionMessage answer = new_session_message("assistant", final);
  // Does not depend on the conversation, so the tab keeps the answer even when nothing can be
  // saved.
  if (!turn.one_shot) state.chat_sessions.append(turn.tab_id, answer);
  if (conversation_id) store_messages(state, turn, *conversation_id, answer);

  // Json sorts its keys, and the copy into ordered_json keeps that order: content,
  // conversation_id, id, role, timestamp.
  Json reply = {{"content", answer.content}, {"id", answer.id}, {"role", "assistant"}, {"timestamp", answer.timestamp}};
  reply["conversation_id"] = conversation_id ? Json(*conversation_id) : Json(nullptr);
  return nlohmann::ordered_json(reply);
}

}  // namespace lumra::chat::turn
