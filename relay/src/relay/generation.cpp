/*
 * Sends chat requests to the model server and turns its replies into the relay's answers. The
 * plain path posts without streaming, takes the text from the first choice and runs the paced walk
 * over it; the two answer functions then only shape that finished result into JSON. The streaming
 * path passes fragments on as they come, with no walk, and turns to the plain path when a complete
 * stream held no fragment. Failures go back to the caller as the error side of the result.
 */
#include "relay/generation.h"

#include <optional>

#include "common/bounded_json.h"
#include "common/text.h"
#include "relay/backend_client.h"
#include "relay/stream_format.h"

namespace lumra::relay {
namespace {

// Nothing resembling block diffusion runs: the walk only paces the model
// server's own text, and the statement says so.
constexpr const char* kProofStatement =
    "Paced reveal only: the text is the model server's own and no block diffusion ran";

std::string completions_url(const RelaySettings& settings) {
  return settings.backend_url + "/v1/chat/completions";
}

// A missing, null or non-string member reads as empty, so a null `content` needs no case of its
// own in the caller.
std::string string_member(const Json& message, const char* name) {
  auto it = message.find(name);
  if (it == message.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

}  // namespace

bool is_truthy(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    case Json::value_t::number_float: return value.get<double>() != 0.0;
    // Only the empty string is false: "0" and "false" both count as true.
    case Json::value_t::string: return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary: return !value.empty();
    case Json::value_t::discarded: return false;
  }
  return false;
}

Json member_or(const Json& body, const char* name, Json fallback) {
  auto it = body.find(name);
  return it == body.end() ? fallback : *it;
}

Upstream<Generation> generate_with_denoising(const RelayContext& context, const Json& messages,
                                           const Json& max_tokens, const Json& temperature) {
  // Built afresh, so just these members reach the model server on this path; generate_stream
  // forwards the client's whole body instead.
  Json request;
  request["model"] = "local";
  request["messages"] = messages;
  request["max_tokens"] = max_tokens;
  request["temperature"] = temperature;
  request["stream"] = false;
  auto reply_text = post_json(completions_url(context.settings), request.dump(),
                              context.settings.backend_timeout_s);
  if (!reply_text) return std::unexpected(std::move(reply_text.error()));

  // Bytes that are not UTF-8 read as U+FFFD, as in the streamed events.
  if (!text::is_valid_utf8(*reply_text)) *reply_text = text::utf8_lossy(*reply_text);
  auto parsed = common::parse_bounded_lossy<Json>(*reply_text);
  if (parsed.error == common::ParseError::kTooDeep)
    return upstream_failure("model server reply is " + common::describe_parse_error(parsed.error));
  if (!parsed || !parsed.value.is_object()) return upstream_failure("model server reply is not a JSON object");
  const Json& reply = parsed.value;
  auto choices = reply.find("choices");
  // The order matters: front() is undefined on an empty array, so empty() is tested before it.
  if (choices == reply.end() || !choices->is_array() || choices->empty() ||
      !choices->front().is_object())
    return upstream_failure("model server reply has no choices");
  auto message = choices->front().find("message");
  if (message == choices->front().end() || !message->is_object())
    return upstream_failure("model server reply has no message in its first choice");

  Generation generation;
  generation.text = string_member(*message, "content");
  // Also taken when `content` is null or missing. If both members are empty the text stays empty,
  // which is not treated as a failure.
  if (generation.text.empty()) generation.text = string_member(*message, "reasoning_content");
  generation.usage = member_or(reply, "usage", Json::object());
  // The walk ends before this returns, so its pauses add to the client's wait.
  generation.metadata =
      run_block_walk(generation.text, context.session, context.settings.pacing, context.sleep);
  return generation;
}

Json completion_answer(const Generation& generation, std::int64_t created) {
  Json message;
  message["role"] = "assistant";
  message["content"] = generation.text;
  Json choice;
  choice["finish_reason"] = "stop";
  choice["index"] = 0;
  choice["message"] = std::move(message);
  Json answer;
  answer["choices"] = Json::array({std::move(choice)});
  answer["created"] = created;
  answer["model"] = kRelayModelName;
  answer["usage"] = generation.usage;
  answer["_rly_metadata"] = metadata_json(generation.metadata);
  return answer;
}

Json proof_answer(const Generation& generation, const std::string& session_id) {
  Json states = Json::array();
  for (const auto& state : generation.metadata.block_states_sample) states.push_back(state_json(state));
  Json answer;
  answer["proof"] = kProofStatement;
  answer["block_states"] = std::move(states);
  answer["timing_profile"] = kTimingProfile;
  answer["session_id"] = session_id;
  return answer;
}

Upstream<StreamEnd> generate_stream(const RelayContext& context, Json body,
                                    const std::function<bool(std::string_view)>& write) {
  // Overwrites what the client sent: a truthy 1 or "yes" becomes a real boolean.
  body["stream"] = true;
  bool client_gone = false;
  bool saw_done = false;
  bool saw_finish = false;
  std::optional<StreamError> reported;
  int fragments = 0;
  LineSplitter lines;
  // Answers false to end the reading. The variable set just before (`reported`, `saw_done` or
  // `client_gone`) tells the code after the transfer why it ended.
  auto on_line = [&](std::string_view line) {
    if (auto error = stream_error_line(line)) {
      reported = std::move(error);
      return false;
    }
    StreamLine parsed = classify_stream_line(line);
    if (parsed.kind == StreamLine::kError) {
      reported = std::move(parsed.error);
      return false;
    }
    // Noted before the kind is looked at, so a line with both text and a finish reason counts for
    // both; once true it stays true.
    saw_finish = saw_finish || parsed.finished;
    if (parsed.kind == StreamLine::kDone) {
      saw_done = true;
      return false;
    }
    if (parsed.kind == StreamLine::kFragment) {
      ++fragments;
      if (!write(relay_chunk(parsed.fragment))) {
        client_gone = true;
        return false;
      }
    }
    return true;
  };
  auto streamed = post_streaming(completions_url(context.settings), body.dump(),
                                 context.settings.backend_timeout_s,
                                 [&](std::string_view bytes) { return lines.feed(bytes, on_line); });
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  // Skipped once on_line has settled the outcome: a further line could write to a client that is
  // gone or replace the reported error.
  if (!client_gone && !saw_done && !reported) lines.finish(on_line);
  // Must come before the check for a truncated stream: reading stopped for a lost client may have
  // met neither end sign and would pass for a model server failure.
  if (client_gone) return StreamEnd::kClientGone;
  if (reported) {
    // Built before the return below moves `*reported` away.
    std::string text = "model server reported an error in its stream (" + std::to_string(reported->code) +
                       "): " + reported->message;
    return std::unexpected(UpstreamError{std::move(text), std::move(*reported)});
  }
  // A stream closed before "[DONE]" and before any finish reason was cut
  // short: passing "[DONE]" on would make a truncated answer look whole.
  if (!saw_done && !saw_finish) return upstream_failure("model server stream ended before it was finished");

  // The stream was complete and nothing has been written yet, so sending the second reply's text
  // whole cannot repeat any. That text leaves as one chunk, after its walk.
  if (fragments == 0) {
    // The model server streamed nothing: ask once more without streaming.
    auto whole = generate_with_denoising(context, member_or(body, "messages", Json::array()),
                                         member_or(body, "max_tokens", 256),
                                         member_or(body, "temperature", 0.7));
    if (!whole) return std::unexpected(std::move(whole.error()));
    // An empty second reply is no error: the client then gets "[DONE]" alone.
    if (!whole->text.empty() && !write(relay_chunk(whole->text))) return StreamEnd::kClientGone;
  }
  if (!write(kDoneEvent)) return StreamEnd::kClientGone;
  return StreamEnd::kCompleted;
}

}  // namespace lumra::relay
