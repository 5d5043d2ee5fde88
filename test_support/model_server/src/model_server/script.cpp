/*
 * Turns the JSON script into replies that need no further parsing while requests are served.
 * parse_script hands each reply to parse_reply, which flattens its streamed form into a list of
 * steps, with the wire text already built except for clock steps. Errors travel up as texts, and
 * the first one rejects the whole script. The helpers also let JSON type exceptions escape, so
 * they rely on being called inside parse_script's try block.
 */
#include "model_server/script.h"

#include "model_server/events.h"

namespace lumra::standin {
namespace {

using Json = nlohmann::json;
using Error = std::unexpected<std::string>;

// Spaces are dropped first, wherever they stand, so "7b 7d" and "7b7d" both give the two bytes
// "{}". The even-length check keeps the second digit of each pair in range.
std::expected<std::string, std::string> from_hex(const std::string& hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  std::string clean;
  for (char c : hex)
    if (c != ' ') clean += c;
  if (clean.size() % 2 != 0) return Error("\"hex\" needs an even number of digits");
  for (std::size_t i = 0; i < clean.size(); i += 2) {
    int high = digit(clean[i]), low = digit(clean[i + 1]);
    if (high < 0 || low < 0) return Error("\"hex\" holds a character that is not a hex digit");
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// The first member found in this order decides the kind, so a step with both "raw" and "delay_ms"
// only writes. "done", "drop" and "clock" are chosen by their presence; their values are not read.
std::expected<Step, std::string> parse_step(const Json& step) {
  if (!step.is_object()) return Error("each step must be an object");
  if (step.contains("raw")) return Step::write(step["raw"].get<std::string>());
  if (step.contains("hex")) {
    auto bytes = from_hex(step["hex"].get<std::string>());
    if (!bytes) return Error(bytes.error());
    return Step::write(*bytes);
  }
  if (step.contains("delta")) return Step::write(delta_event(step["delta"].get<std::string>()));
  if (step.contains("finish")) return Step::write(finish_event(step["finish"].get<std::string>()));
  if (step.contains("done")) return Step::write(done_event());
  if (step.contains("delay_ms")) return Step::delay(step["delay_ms"].get<double>());
  if (step.contains("gate")) return Step::wait_gate(step["gate"].get<std::string>());
  if (step.contains("drop")) return Step::cut();
  if (step.contains("clock")) {
    // Read as plain JSON so that a wrong type gets this message and not a type exception. The sign
    // is checked before the conversion to size_t, where a negative number would become a huge
    // length.
    const Json pad = step.value("pad", Json(0));
    if (!pad.is_number_integer() || pad.get<long long>() < 0) return Error("\"pad\" must be a whole number of bytes");
    return Step::clock(std::string(pad.get<size_t>(), '~'));
  }
  return Error("unknown step " + step.dump());
}

// Splits after each space, so "a b" streams as "a " and "b".
std::vector<std::string> word_fragments(const std::string& text) {
  std::vector<std::string> fragments;
  std::string current;
  for (char c : text) {
    current += c;
    if (c == ' ') {
      fragments.push_back(current);
      current.clear();
    }
  }
  // Keeps a last word that has no space after it. A text ending in a space adds no empty fragment,
  // and an empty text gives none at all.
  if (!current.empty()) fragments.push_back(current);
  return fragments;
}

// Fills the plain fields and the steps alike, because whether the answer is streamed is known only
// when a request takes the reply. Absent members keep the defaults of Reply.
std::expected<Reply, std::string> parse_reply(const Json& json) {
  if (!json.is_object()) return Error("each reply must be an object");
  Reply reply;
  if (auto when = json.find("when"); when != json.end()) {
    if (when->contains("stream")) reply.when_stream = (*when)["stream"].get<bool>();
    if (when->contains("contains")) reply.when_contains = (*when)["contains"].get<std::string>();
  }
  reply.status = json.value("status", 200);
  reply.error_message = json.value("message", reply.error_message);
  if (json.contains("body")) reply.raw_body = json["body"].get<std::string>();
  // Read after "body", so the hex form wins when both are given.
  if (json.contains("body_hex")) {
    auto bytes = from_hex(json["body_hex"].get<std::string>());
    if (!bytes) return Error(bytes.error());
    reply.raw_body = std::move(*bytes);
  }
  if (json.contains("text")) {
    reply.text = json["text"];
    if (!reply.text.is_string() && !reply.text.is_null()) return Error("\"text\" must be a text or null");
  }
  if (json.contains("reasoning")) reply.reasoning = json["reasoning"].get<std::string>();
  if (json.contains("usage")) {
    reply.usage = json["usage"];
    // Tells a scripted null, which is sent as null, from an absent member, which gets the default
    // counts.
    reply.usage_given = true;
  }
  reply.omit_usage = json.value("omit_usage", false);
  reply.finish_reason = json.value("finish_reason", reply.finish_reason);
  reply.gate = json.value("gate", "");
  reply.delay_ms = json.value("delay_ms", 0.0);
  reply.drop = json.value("drop", false);
  reply.crash = json.value("crash", false);

  // Explicit steps are taken as they are: no finish event or "[DONE]" is added, so a script can
  // end a stream in an unusual way.
  if (auto steps = json.find("steps"); steps != json.end()) {
    if (!steps->is_array()) return Error("\"steps\" must be a list");
    for (const auto& step : *steps) {
      auto parsed = parse_step(step);
      if (!parsed) return Error(parsed.error());
      reply.steps.push_back(std::move(*parsed));
    }
  } else {
    std::vector<std::string> fragments;
    // "fragments" wins over the text for streaming, while a plain answer still uses "text". With
    // neither, the stream holds just the finish event and "[DONE]".
    if (json.contains("fragments")) fragments = json["fragments"].get<std::vector<std::string>>();
    else if (reply.text.is_string()) fragments = word_fragments(reply.text.get<std::string>());
    double gap = json.value("fragment_delay_ms", 0.0);
    for (std::size_t i = 0; i < fragments.size(); ++i) {
      // The pause goes between fragments only: three fragments with a gap of 50 ms take 100 ms,
      // and the finish event follows the last one at once.
      if (i > 0 && gap > 0) reply.steps.push_back(Step::delay(gap));
      reply.steps.push_back(Step::write(delta_event(fragments[i])));
    }
    reply.steps.push_back(Step::write(finish_event(reply.finish_reason)));
    reply.steps.push_back(Step::write(done_event()));
  }
  return reply;
}

}  // namespace

// Only the fallback is set, and it is not used up, so the answers never run out. The text serves
// plain requests and the steps streamed ones; the two deltas must join to the same text.
Script default_script() {
  Reply reply;
  reply.text = "Hello from the stand-in model server.";
  reply.steps = {Step::write(delta_event("Hello from the stand-in ")),
                 Step::write(delta_event("model server.")),
                 Step::write(finish_event("stop")), Step::write(done_event())};
  Script script;
  script.fallback = reply;
  return script;
}

// Each top-level member is optional. An empty object is valid, but leaves no reply for any chat
// request. Text that failed to parse arrives as a discarded value and is rejected by the object
// check.
std::expected<Script, std::string> parse_script(const Json& json) {
  if (!json.is_object()) return Error("the script must be a JSON object");
  try {
    Script script;
    if (auto health = json.find("health"); health != json.end()) {
      script.health.fail_first = health->value("fail_first", 0);
      script.health.fail_ms = health->value("fail_ms", 0.0);
    }
    if (auto replies = json.find("replies"); replies != json.end()) {
      if (!replies->is_array()) return Error("\"replies\" must be a list");
      for (const auto& item : *replies) {
        auto reply = parse_reply(item);
        if (!reply) return Error(reply.error());
        script.replies.push_back(std::move(*reply));
      }
    }
    if (auto fallback = json.find("default"); fallback != json.end()) {
      auto reply = parse_reply(*fallback);
      if (!reply) return Error(reply.error());
      script.fallback = std::move(*reply);
    }
    return script;
  } catch (const nlohmann::json::exception& e) {
    return Error(std::string("a script member has the wrong type: ") + e.what());
  }
}

}  // namespace lumra::standin
