#pragma once
// One round of a turn against the model: the streamed request, each delta
// through the round's stream filter to the interface, the bookkeeping of
// visible text and timing, and the search for a block the model repeats.
#include <string>
#include <string_view>

#include "commands/chat/stream_redactor.h"
#include "commands/chat/turn/chat_events.h"
#include "commands/chat/turn/turn_state.h"
#include "state/app_state.h"
#include "common/result.h"

namespace lumra::chat::turn {

// The visible side of one round: what the stream filter settles becomes
// the turn's visible text; the interface is sent the filter's shown view
// as it comes, and at the round's end whatever turns it into the settled
// text (a roll-back and the rest). A round that continues a message the
// interface already shows text in sends the settled pieces instead.
class RoundStream {
 public:
  // Starts the round: raises the round counter and resets the round's
  // visible text and roll-back point.
  RoundStream(TurnState& turn, TurnEvents& events);

  // One decoded delta of the model's stream.
  void on_delta(std::string_view delta);
  // The stream ended (also after a cancel or a roll-back): the filter's
  // held-back text is released and the round's decode time counted.
  void end();

 private:
  void settle(const std::string& piece, bool look_for_loop);
  void show(const std::string& text);

  TurnState& turn_;
  TurnEvents& events_;
  StreamRedactor redactor_;
  bool show_early_;
  std::string shown_;  // what this round sent
};

// Streams a round and answers its raw text, or the request's error text,
// which ends the turn.
Result<std::string> stream_round(state::AppState& state, TurnState& turn, TurnEvents& events);

}  // namespace lumra::chat::turn
