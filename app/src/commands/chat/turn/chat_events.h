#pragma once
// What a chat turn tells the interface while it runs: "chat-event" payloads
// of seven kinds, "documents-changed" / "notes-changed" after a tool changed
// the library, and the timing object of the closing "done". Payloads are
// dynamic JSON values, so their members go out sorted by key.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "commands/chat/tool_result_artifact.h"
#include "state/event_sink.h"

namespace lumra::chat::turn {

using Clock = std::chrono::steady_clock;

inline constexpr std::string_view CHAT_EVENT = "chat-event";

// The timing object of "done".
struct TurnTiming {
  std::optional<double> decode_tok_per_s;  // none: not finite (written as null)
  uint64_t elapsed_ms = 0;
  std::optional<double> est_tok_per_s;
  uint64_t est_tokens = 0;
  uint64_t output_chars = 0;
  uint64_t ttft_ms = 0;
};

// What the turn measured, for compute_timing.
struct TimingInputs {
  Clock::time_point start;
  Clock::time_point end;
  std::optional<Clock::time_point> first_visible;
  std::string_view final_answer;
  double decode_seconds = 0;
  uint64_t visible_chars = 0;
  // What the server counted itself, preferred to the estimate from
  // characters: the tokens it predicted and the time it took, or only the
  // tokens (then over the decode seconds).
  std::optional<uint64_t> server_tokens;
  std::optional<double> server_decode_ms;
};

TurnTiming compute_timing(const TimingInputs& in);
nlohmann::json timing_json(const TurnTiming& timing);

// The library-changing tools and the event each one's success sends, or
// none ("embed_presentation" sends nothing).
std::optional<std::string_view> change_event_for(std::string_view tool_name);

// Emits the events of one turn for one tab. Failures to deliver are not
// the turn's concern.
class TurnEvents {
 public:
  TurnEvents(state::EventSink& sink, std::string tab_id) : sink_(sink), tab_id_(std::move(tab_id)) {}

  void delta(std::string_view content);
  void thinking();
  void stream_rollback(uint64_t keep_chars);
  void tool_start(std::string_view tool_name, std::string_view call_id);
  void tool_end(std::string_view call_id, std::string_view content, const std::optional<Artifact>& artifact);
  void tool_blocked(std::string_view tool_name, std::string_view reason);
  // "done" without conversation or timing: the early endings.
  void bare_done();
  void done(const std::optional<std::string>& conversation_id, const TurnTiming& timing);
  // "documents-changed" or "notes-changed".
  void library_changed(std::string_view event_name, std::string_view tool_name);

  // True when the interface's current answer message already holds text
  // of this turn: a roll-back then counts from that text, not from the
  // start of the round, so a round may show text early only without it.
  bool message_has_text() const { return message_has_text_; }

 private:
  void chat_event(std::string_view event_type, nlohmann::json fields);

  state::EventSink& sink_;
  std::string tab_id_;
  bool message_has_text_ = false;
};

}  // namespace lumra::chat::turn
