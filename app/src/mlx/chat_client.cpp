/*
 * Sends chat requests and turns the answers into text, whole or fragment by fragment. Both forms
 * share one body builder. The one-shot call parses a single JSON reply, while the streamed call
 * feeds raw pieces to an SseTextStream, which keeps the text, counts, error and stop mark between
 * pieces. Its feed runs per piece, and finish follows once, only after a 2xx answer that was not
 * stopped. A requested stop returns the text so far as a success; failures come back as error
 * results.
 */
#include "mlx/chat_client.h"

#include "mlx/log.h"

#include <cmath>

#include "common/bounded_json.h"
#include "common/text.h"

namespace lumra::mlx {
namespace {

using Json = nlohmann::json;

// The path is appended as it stands, so base_url must not end in a slash.
std::string completions_url(const std::string& base_url) { return base_url + "/v1/chat/completions"; }

}  // namespace

std::string chat_request_body(const ChatMessages& messages, float temperature, uint32_t max_tokens, bool stream) {
  Json body = Json::object();  // std::map underneath: keys in ascending byte order
  body["cache_prompt"] = true;
  body["chat_template_kwargs"] = {{"enable_thinking", false}};
  body["max_tokens"] = max_tokens;
  body["messages"] = Json(messages);
  body["repeat_penalty"] = 1.2;
  body["stop"] = {"</tool_call>", "<|im_end|>", "<|endoftext|>"};
  if (stream) body["stream"] = true;
  const double widened = static_cast<double>(temperature);
  // NaN and infinity have no JSON form, so null goes out instead. Widening shows in the number
  // sent: 0.45f becomes 0.44999998807907104.
  body["temperature"] = std::isfinite(widened) ? Json(widened) : Json(nullptr);
  body["top_p"] = 0.9;
  return body.dump();
}

Result<std::string> chat_completion(const HttpClient& client, const std::string& base_url,
                                    const ChatMessages& messages, float temperature, uint32_t max_tokens,
                                    std::chrono::milliseconds bound) {
  auto response = http_post_json(client, completions_url(base_url),
                                 chat_request_body(messages, temperature, max_tokens, false), bound);
  if (!response) return fail(response.error());
  if (response->status < 200 || response->status > 299)
    return fail("Inference error (" + status_text(response->status) +
                "): " + server_error_of_body(response->body, response->status).message);
  std::string text = text::utf8_lossy(response->body);
  // The lossy parse decides success. When it fails for a reason other than depth, the text is
  // parsed again only to obtain the error message.
  auto parsed = common::parse_bounded_lossy(text);
  if (parsed.error == common::ParseError::kTooDeep)
    return fail("model response is " + common::describe_parse_error(parsed.error));
  // The reader's own message, for the text as it came.
  if (!parsed) return fail(common::parse_bounded(text).message);
  const Json& reply = parsed.value;
  const Json::json_pointer pointer("/choices/0/message/content");
  // The path is tested first because at() throws when it is missing. An empty choices list or a
  // null content thus gives an error result, while an empty string is a valid reply.
  if (!reply.contains(pointer) || !reply.at(pointer).is_string()) return fail("no content in model response");
  return reply.at(pointer).get<std::string>();
}

Result<std::string> chat_completion_default(const HttpClient& client, const std::string& base_url,
                                            const ChatMessages& messages, float temperature) {
  return chat_completion(client, base_url, messages, temperature, 2048);
}

SseTextStream::SseTextStream(std::function<void(const std::string&)> on_delta, const std::atomic<bool>* cancel_flag,
                             const std::optional<size_t>* rollback_point)
    : on_delta_(std::move(on_delta)), cancel_flag_(cancel_flag), rollback_point_(rollback_point) {}

bool SseTextStream::stop_requested() const {
  // A null pointer means that source of stops is not in use. The rollback point is a plain
  // optional read without a lock, so it must be filled on the thread that feeds the stream, as
  // on_delta does.
  return (cancel_flag_ && cancel_flag_->load(std::memory_order_relaxed)) ||
         (rollback_point_ && rollback_point_->has_value());
}

bool SseTextStream::feed(std::string_view piece) {
  // The assignment inside the return sets the mark and yields false in one step. A piece that
  // arrives after a stop request is dropped before it reaches the splitter.
  if (stopped_ || stop_requested()) return !(stopped_ = true);
  splitter_.append(piece);
  // A piece may complete no event or several; an unfinished one waits in the splitter for the next
  // piece.
  while (auto event_bytes = splitter_.next_event()) {
    // One event decoded at a time: a long answer is never decoded twice.
    SseReading reading = read_sse_event(text::utf8_lossy(*event_bytes));
    // The delta and the counts are taken before the error is looked at, so an event carrying both
    // still contributes its text.
    if (reading.delta) {
      text_ += *reading.delta;
      if (on_delta_) on_delta_(*reading.delta);
    }
    note_counts(reading.counts);
    if (reading.error) {
      error_ = std::move(reading.error);
      return !(stopped_ = true);
    }
    // Asked again here because on_delta may just have filled the rollback point. The fragment that
    // caused the stop stays in the text, and further events of this piece are not read.
    if (stop_requested()) return !(stopped_ = true);
    if (reading.finish_reason == "length")
      logger()->warn("Model hit the output/context ceiling (finish_reason=length) — response truncated");
  }
  return true;
}

void SseTextStream::finish() {
  // After a stop or a server error no further fragment may reach on_delta.
  if (stopped_) return;
  SseReading reading = read_sse_event(text::utf8_lossy(splitter_.rest()));
  if (reading.delta) {
    text_ += *reading.delta;
    if (on_delta_) on_delta_(*reading.delta);
  }
  note_counts(reading.counts);
  // This cannot erase an earlier error, since one found by feed sets stopped_ and returns above.
  error_ = std::move(reading.error);
}

void SseTextStream::note_counts(const ServerCounts& counts) {
  // Tokens and milliseconds are replaced together, so they stay from the same event and a rate
  // worked out from them is consistent. An event without counts leaves the earlier ones standing.
  if (counts.predicted_tokens) {
    counts_.predicted_tokens = counts.predicted_tokens;
    counts_.predicted_ms = counts.predicted_ms;
  }
  if (counts.completion_tokens) counts_.completion_tokens = counts.completion_tokens;
}

Result<std::string> chat_stream_text(const HttpClient& client, const std::string& base_url,
                                     const ChatMessages& messages, float temperature, uint32_t max_tokens,
                                     const std::function<void(const std::string&)>& on_delta,
                                     const std::atomic<bool>& cancel_flag,
                                     const std::optional<size_t>& rollback_point,
                                     std::chrono::milliseconds silence_bound, ServerCounts* counts) {
  SseTextStream stream(on_delta, &cancel_flag, &rollback_point);
  // The counts of whatever was read, also when the stream ends early.
  struct CountsOut {
    const SseTextStream& stream;
    ServerCounts* out;
    // Runs on every return below, failures included. The struct is declared after `stream` and so
    // destroyed before it, which keeps the reference valid.
    ~CountsOut() {
      if (out) *out = stream.counts();
    }
  } counts_out{stream, counts};
  // No bound on the whole stream: a silence bound instead.
  auto outcome = http_post_stream(
      client, completions_url(base_url), chat_request_body(messages, temperature, max_tokens, true),
      std::chrono::milliseconds{0}, [&](std::string_view piece) { return stream.feed(piece); }, &cancel_flag,
      silence_bound);
  // Must come before the stopped check: feed also returns false on a server error, and the partial
  // text could otherwise be returned as a success.
  if (stream.error()) return fail(stream_error_text(*stream.error()));
  if (!outcome) {
    if (outcome.error().while_reading) return fail("stream read error: " + outcome.error().text);
    return fail(outcome.error().text);
  }
  if (outcome->stopped) return stream.text();
  if (outcome->status < 200 || outcome->status > 299)
    return fail(stream_error_text(server_error_of_body(outcome->error_body, outcome->status)));
  stream.finish();
  if (stream.error()) return fail(stream_error_text(*stream.error()));
  return stream.text();
}

std::string warmup_body() {
  Json body = Json::object();
  body["max_tokens"] = 1;
  body["messages"] = Json::array({Json{{"content", "."}, {"role", "user"}}});
  body["temperature"] = 0.0;
  return body.dump();
}

// The result is dropped, so a failed warm-up looks the same to the caller as a successful one.
void send_warmup(const HttpClient& client, const std::string& url) {
  (void)http_post_json(client, url, warmup_body());
}

}  // namespace lumra::mlx
