/*
 * Turns a turn's measurements into timing figures and its progress into events on the sink. Chat
 * events go through one private helper that stamps the kind and the tab, so each public method
 * supplies only its own fields; library changes go to the sink directly under their own event
 * name. The emitters share one flag, whether the current answer message holds text, and update it
 * before they send.
 */
#include "commands/chat/turn/chat_events.h"

#include "commands/chat/turn/turn_texts.h"
#include "commands/tools/tool_table.h"
#include "common/text.h"

#include <array>
#include <cmath>
#include <utility>

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;

// Reversed or equal times give 0, so a negative count never wraps round in the unsigned result.
// Part milliseconds are cut off: 1.9 ms gives 1.
uint64_t whole_ms(Clock::time_point from, Clock::time_point to) {
  if (to <= from) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

Json number_or_null(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

std::optional<double> finite(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// The members of a dynamic object are kept sorted; the ordered copy the
// event sink takes keeps that order.
nlohmann::ordered_json sorted(const Json& value) { return nlohmann::ordered_json(value); }

}  // namespace

TurnTiming compute_timing(const TimingInputs& in) {
  TurnTiming t;
  t.elapsed_ms = whole_ms(in.start, in.end);
  // A turn that showed no text reports its whole duration as the time to first text.
  t.ttft_ms = in.first_visible ? whole_ms(in.start, *in.first_visible) : t.elapsed_ms;
  t.output_chars = text::char_count(in.final_answer);
  // Four characters count as one token, rounded down but at least 1: 10 characters give 2, an
  // empty answer 1.
  t.est_tokens = std::max<uint64_t>(1, t.output_chars / 4);
  // For example, 400 characters in 2000 ms are 100 tokens, or 50 per second. A zero duration gives
  // 0.0 instead of a division by zero.
  t.est_tok_per_s =
      t.elapsed_ms == 0 ? 0.0 : finite(static_cast<double>(t.est_tokens) * 1000.0 / static_cast<double>(t.elapsed_ms));
  // The server's own count and time come first: 120 tokens in 1500 ms give 80. A missing or zero
  // time falls through to the locally measured decode seconds.
  if (in.server_tokens && in.server_decode_ms && *in.server_decode_ms > 0) {
    t.decode_tok_per_s = finite(std::round(static_cast<double>(*in.server_tokens) * 1000.0 / *in.server_decode_ms));
  } else if (in.server_tokens && *in.server_tokens > 0 && in.decode_seconds > 0.05) {
    t.decode_tok_per_s = finite(std::round(static_cast<double>(*in.server_tokens) / in.decode_seconds));
  } else {
    // Without a usable server count, each visible character counts as a quarter token: 800
    // characters in 4 s give 50. A decode time of 0.05 s or less is too short to divide by and
    // gives 0.0, which is sent as a number, not as null.
    t.decode_tok_per_s =
        in.decode_seconds > 0.05 ? finite(std::round(static_cast<double>(in.visible_chars) * 0.25 / in.decode_seconds))
                                 : 0.0;
  }
  return t;
}

Json timing_json(const TurnTiming& t) {
  Json out = Json::object();
  out["decode_tok_per_s"] = number_or_null(t.decode_tok_per_s);
  out["elapsed_ms"] = t.elapsed_ms;
  out["est_tok_per_s"] = number_or_null(t.est_tok_per_s);
  out["est_tokens"] = t.est_tokens;
  out["output_chars"] = t.output_chars;
  out["ttft_ms"] = t.ttft_ms;
  return out;
}

// A tool without a table row and a row with an empty event name both give none.
std::optional<std::string_view> change_event_for(std::string_view tool_name) {
  const tools::ToolFacts* row = tools::tool_facts(tool_name);
  if (!row || row->change_event.empty()) return std::nullopt;
  return row->change_event;
}

// The two stamps are written last, so they replace any member of the same name in `fields`.
void TurnEvents::chat_event(std::string_view event_type, Json fields) {
  fields["event_type"] = event_type;
  fields["tab_id"] = tab_id_;
  sink_.emit(std::string(CHAT_EVENT), sorted(fields));
}

void TurnEvents::delta(std::string_view content) {
  // An empty delta is still sent but leaves the flag as it was.
  if (!content.empty()) message_has_text_ = true;
  chat_event("delta", {{"content", content}});
}

void TurnEvents::thinking() { chat_event("thinking", {{"content", COMPACTING_STATUS}}); }

void TurnEvents::stream_rollback(uint64_t keep_chars) {
  // Keeping 0 characters empties the message, so the flag drops; keeping any leaves it set.
  message_has_text_ = keep_chars > 0;
  chat_event("stream_rollback", {{"keep_chars", keep_chars}});
}

void TurnEvents::tool_start(std::string_view tool_name, std::string_view call_id) {
  // From here message_has_text() is false until a non-empty delta, or a roll-back that keeps
  // characters, sets it again.
  message_has_text_ = false;
  chat_event("tool_start", {{"tool_call_id", call_id}, {"tool_name", tool_name}});
}

void TurnEvents::tool_end(std::string_view call_id, std::string_view content, const std::optional<Artifact>& artifact) {
  Json fields = {{"content", content}, {"tool_call_id", call_id}};
  // Without an artifact the member is left out altogether, not sent as null.
  if (artifact)
    fields["artifact"] = {{"href", artifact->href}, {"id", artifact->id}, {"kind", artifact->kind}, {"title", artifact->title}};
  chat_event("tool_end", std::move(fields));
}

void TurnEvents::tool_blocked(std::string_view tool_name, std::string_view reason) {
  message_has_text_ = false;
  chat_event("tool_blocked", {{"reason", reason}, {"tool_name", tool_name}});
}

void TurnEvents::bare_done() { chat_event("done", Json::object()); }

void TurnEvents::done(const std::optional<std::string>& conversation_id, const TurnTiming& timing) {
  Json fields = Json::object();
  // A turn without a conversation sends an explicit null here, whereas bare_done() omits the
  // member.
  fields["conversation_id"] = conversation_id ? Json(*conversation_id) : Json(nullptr);
  fields["timing"] = timing_json(timing);
  chat_event("done", std::move(fields));
}

void TurnEvents::library_changed(std::string_view event_name, std::string_view tool_name) {
  sink_.emit(std::string(event_name), sorted(Json{{"tab_id", tab_id_}, {"tool_name", tool_name}}));
}

}  // namespace lumra::chat::turn
