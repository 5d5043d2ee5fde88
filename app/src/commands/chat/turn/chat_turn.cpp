#include "commands/chat/turn/chat_turn.h"

#include <cstdlib>
#include <mutex>

#include "commands/chat/message_classifiers.h"
#include "commands/chat/model_notes_prompt.h"
#include "commands/chat/turn/history.h"
#include "commands/chat/turn/message_assembly.h"
#include "commands/chat/turn/prompt_fit.h"
#include "commands/chat/turn/round_outcome.h"
#include "commands/chat/turn/streaming_round.h"
#include "commands/chat/turn/system_prompt.h"
#include "commands/chat/turn/turn_end.h"
#include "commands/chat/turn/turn_texts.h"
#include "common/text.h"
#include "commands/chat/turn/turn_log.h"
#include "image_ops/vision.h"
#include "mlx/env.h"
#include "mlx/model_server.h"
#include "mlx/stage.h"

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;

// The answer of an ending before any model call: a history entry in its
// own field order.
Ordered session_message_json(const SessionMessage& m) {
  Ordered out = Ordered::object();
  out["id"] = m.id;
  out["role"] = m.role;
  out["content"] = m.content;
  out["timestamp"] = m.timestamp;
  return out;
}

void prepare_first_round(state::AppState& state, TurnState& turn, const TurnRequest& request) {
  turn.home_dir = home_directory_text();
  turn.custom_prompt = request.system_prompt.has_value();
  PromptChoice choice{request.system_prompt, request.scope_context, load_model_notes_for_prompt(state.data_dir),
                      turn.home_dir};
  turn.system_prompt = build_system_prompt(choice, [] { return lumra_v18_mode(); });
  const std::vector<SessionMessage> history =
      turn.one_shot ? std::vector<SessionMessage>{new_session_message("user", turn.user_message)}
                    : state.chat_sessions.history(turn.tab_id);
  FirstRound first =
      assemble_first_round(turn.system_prompt, history, turn.image, turn.user_message, request.inline_context);
  turn.messages = std::move(first.messages);
  turn.open_document_id = std::move(first.open_document_id);
}

// The answer while the model is not ready: warming up, or, once the
// start-up gave up, that it could not start and why.
std::string not_ready_text() {
  const std::optional<mlx::StartupFailure> failure = mlx::startup_failure();
  if (!failure || failure->will_retry) return std::string(WARMING_UP_TEXT);
  std::string_view reason = text::trim(failure->reason);
  while (reason.ends_with('.')) reason.remove_suffix(1);
  return fill_placeholders(MODEL_FAILED_TEXT, {reason});
}

// Unknown (no server started by this process) counts as able: the server
// then answers for itself.
bool model_reads_images() {
  const std::optional<mlx::ServerLaunch> launch = mlx::last_server_launch();
  return !launch || launch->vision;
}

// The overflow text when the next round's prompt does not fit the context
// the model server was started with.
std::optional<std::string> prompt_does_not_fit(state::AppState& state, const TurnState& turn) {
  const uint32_t context = model_context_size();
  const PromptSize size = measure_prompt(*state.quick_client, mlx::llama_server_url(), turn.messages, context);
  auto overflow = prompt_overflow(size, context);
  if (overflow)
    turn_log()->warn("Round {} prompt of {}{} tokens does not fit the model's context of {}", turn.round_index() + 1,
                     size.counted ? "" : "about ", size.tokens, context);
  return overflow;
}

}  // namespace

Result<Ordered> run_chat_turn(state::AppState& state, TurnRequest request, const TurnDeps& deps) {
  TurnState turn;
  turn.tab_id = request.tab_id.value_or("default");
  turn.user_message = std::move(request.message);
  // A page's own system prompt makes a one-shot call: its prompt holds only
  // that prompt and the message, so one page's text never reaches another's.
  turn.one_shot = request.system_prompt.has_value();
  TurnEvents events(state.events, turn.tab_id);

  if (!request.image_base64) {
    if (auto reply = small_talk_reply(turn.user_message)) {
      events.delta(*reply);
      events.bare_done();
      return Ordered(Json{{"content", *reply}, {"conversation_id", nullptr}});
    }
  }

  std::lock_guard generation(state.generation_lock);
  if (request.image_base64) turn.image = image_ops::downscale_image_for_vision(*request.image_base64);

  if (!turn.one_shot) {
    // The history's own copy: it outlives the turn.
    SessionMessage user = new_session_message("user", turn.user_message);
    turn.user_created_at = user.timestamp;
    const size_t budget = compaction_budget(std::getenv("LUMRA_CTX_SIZE"));
    seed_history(state, turn.tab_id, request.conversation_id, budget);
    state.chat_sessions.append(turn.tab_id, std::move(user));
    compact_history_if_needed(state, events, turn.tab_id, budget);
  }

  if (!state.server_ready.load(std::memory_order_acquire)) {
    const std::string text = not_ready_text();
    events.delta(text);
    events.bare_done();
    return session_message_json(new_session_message("assistant", text));
  }
  if (turn.image && !model_reads_images()) return fail(record_failed_turn(state, turn, request, std::string(NO_VISION_TEXT)));

  prepare_first_round(state, turn, request);
  turn.temperature = request.deep_think ? 0.5f : 0.45f;
  turn.max_tokens = request.max_tokens.value_or(DEFAULT_MAX_TOKENS);
  turn.round_limit = turn.custom_prompt ? CUSTOM_PROMPT_ROUND_LIMIT : ROUND_LIMIT;
  turn.started = Clock::now();
  state.cancel_flags.set(turn.tab_id, turn.cancel_flag);

  bool compacted_to_fit = false;
  while (true) {
    if (auto overflow = prompt_does_not_fit(state, turn)) {
      // Before the first round the older history may give way first.
      if (turn.round_index() < 0 && !turn.one_shot && !compacted_to_fit) {
        compacted_to_fit = true;
        compact_history_if_needed(state, events, turn.tab_id, 0);
        prepare_first_round(state, turn, request);
        continue;
      }
      return fail(record_failed_turn(state, turn, request, *overflow, true));
    }
    auto raw = stream_round(state, turn, events);
    if (!raw) return fail(record_failed_turn(state, turn, request, raw.error()));
    RoundJudgement judgement = judge_round(turn, events, state.tool_metrics, *raw);
    if (judgement.verdict == RoundVerdict::EndTurn) break;
    if (judgement.verdict == RoundVerdict::NextRound) continue;
    if (run_tool_round(state, turn, events, request.scope_id, judgement.calls, *raw, deps.run_tool) ==
        ToolRoundEnd::EndTurn)
      break;
  }
  return finish_turn(state, turn, events, request);
}

}  // namespace lumra::chat::turn
