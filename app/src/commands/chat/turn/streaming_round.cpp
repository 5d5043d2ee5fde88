/*
 * Runs one streamed request and keeps the turn's record of it. Each delta passes through the
 * redactor; the pieces it settles go into the visible text and counts in TurnState, while the
 * interface gets either the early view or those settled pieces. stream_round creates the
 * RoundStream, feeds it and must call end before the round is judged, since end releases held-back
 * text and squares the interface with it.
 */
#include "commands/chat/turn/streaming_round.h"

#include "commands/chat/degeneration.h"
#include "common/text.h"
#include "mlx/chat_client.h"

namespace lumra::chat::turn {
namespace {

// Later rounds may open by repeating the preface, so the redactor is given it to look for; round 0
// has nothing to repeat.
std::optional<std::string> repeat_prefix_for(const TurnState& turn) {
  if (turn.round_index() > 0 && !turn.preface.empty()) return turn.preface;
  return std::nullopt;
}

// Returns the turn so that it can run inside the constructor's initialiser list.
TurnState& start_round(TurnState& turn) {
  ++turn.round_counter;
  turn.chars_at_round_start = turn.turn_visible_chars;
  turn.round_visible.clear();
  turn.rollback_point.reset();
  return turn;
}

}  // namespace

// turn_ is declared first, so start_round has raised the counter before repeat_prefix_for reads
// the round index.
RoundStream::RoundStream(TurnState& turn, TurnEvents& events)
    : turn_(start_round(turn)),
      events_(events),
      redactor_(repeat_prefix_for(turn)),
      show_early_(!events.message_has_text()) {}

void RoundStream::settle(const std::string& piece, bool look_for_loop) {
  if (piece.empty()) return;
  const Clock::time_point now = Clock::now();
  if (!turn_.first_visible) turn_.first_visible = now;
  if (!turn_.round_first_visible) turn_.round_first_visible = now;
  turn_.round_last_visible = now;
  const size_t chars = text::char_count(piece);
  turn_.visible_chars += chars;
  turn_.round_visible += piece;
  turn_.turn_visible += piece;
  turn_.turn_visible_chars += chars;
  // The first loop found stays, and the search covers the whole turn, so a block repeated across
  // rounds is noticed as well.
  if (look_for_loop && !turn_.rollback_point) turn_.rollback_point = turn_.repeat_watch.check(turn_.turn_visible);
  // When early view is on, show has the sending to do, and a delta here would double the text.
  if (!show_early_) events_.delta(piece);
}

void RoundStream::show(const std::string& text) {
  if (text.empty()) return;
  const Clock::time_point now = Clock::now();
  if (!turn_.first_visible) turn_.first_visible = now;
  if (!turn_.round_first_visible) turn_.round_first_visible = now;
  // Remembered so that end can compare what was sent with what was settled.
  shown_ += text;
  events_.delta(text);
}

void RoundStream::on_delta(std::string_view delta) {
  for (const std::string& piece : redactor_.push(delta)) settle(piece, true);
  if (show_early_) show(redactor_.take_shown());
}

void RoundStream::end() {
  // No loop search on the released text, so a roll-back point can come only from a delta.
  for (const std::string& piece : redactor_.end_round()) settle(piece, false);
  if (show_early_) {
    const ShownEnding ending = settle_shown(shown_, turn_.round_visible);
    // The cut goes first, because the tail continues from the shortened text.
    if (ending.keep_chars) events_.stream_rollback(*ending.keep_chars);
    show(ending.tail);
  }
  if (turn_.round_first_visible && turn_.round_last_visible) {
    const double seconds = std::chrono::duration<double>(*turn_.round_last_visible - *turn_.round_first_visible).count();
    // Settled text from second 2.0 to 5.5 adds 3.5; equal times add nothing.
    if (seconds > 0) turn_.decode_seconds += seconds;
  }
  // start_round does not clear these, so without the reset the next round would be timed from this
  // one's first text.
  turn_.round_first_visible.reset();
  turn_.round_last_visible.reset();
}

Result<std::string> stream_round(state::AppState& state, TurnState& turn, TurnEvents& events) {
  RoundStream round(turn, events);
  mlx::ServerCounts counts;
  auto raw = mlx::chat_stream_text(
      *state.long_client, state.chat_backend_url, turn.messages, turn.temperature, turn.max_tokens,
      [&](const std::string& delta) { round.on_delta(delta); }, *turn.cancel_flag, turn.rollback_point,
      mlx::kChatRequestTimeout, &counts);
  // Also after a failure: what the filter held back is settled, so the
  // visible text (kept with the error) is what the interface shows.
  round.end();
  // Server timing needs both numbers. A bare token count goes into a separate sum, so tokens
  // without a time do not distort the timed ones.
  if (counts.predicted_tokens && counts.predicted_ms) {
    turn.server_tokens += *counts.predicted_tokens;
    turn.server_decode_ms += *counts.predicted_ms;
    turn.server_timed = true;
  } else if (counts.completion_tokens) {
    turn.usage_tokens += *counts.completion_tokens;
  }
  return raw;
}

}  // namespace lumra::chat::turn
