#pragma once
// The script of the stand-in model server: what it answers to each chat
// request, and when /health fails. The format is described at the top of
// main.cpp.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumra::standin {

// One thing a streamed reply does, in order.
struct Step {
  enum Kind { kWrite, kDelay, kGate, kDrop, kClock } kind = kWrite;
  std::string bytes;   // kWrite: sent as one write; kClock: text after the clock
  double delay_ms = 0; // kDelay
  std::string gate;    // kGate

  static Step write(std::string bytes) { return Step{kWrite, std::move(bytes), 0, ""}; }
  static Step delay(double ms) { return Step{kDelay, "", ms, ""}; }
  static Step wait_gate(std::string name) { return Step{kGate, "", 0, std::move(name)}; }
  static Step cut() { return Step{kDrop, "", 0, ""}; }
  static Step clock(std::string padding = "") { return Step{kClock, std::move(padding), 0, ""}; }
};

struct Reply {
  // Match on the request; an empty match takes any request.
  std::optional<bool> when_stream;
  std::optional<std::string> when_contains;

  int status = 200;
  std::string error_message = "scripted failure";
  std::optional<std::string> raw_body;  // answered exactly, any status
  nlohmann::json text = "";             // a string, or null for a null content
  std::optional<std::string> reasoning;
  nlohmann::json usage;                 // null member kept; see usage_given
  bool usage_given = false;
  bool omit_usage = false;
  std::string finish_reason = "stop";
  std::string gate;                     // wait for it before answering
  double delay_ms = 0;                  // pause before answering
  bool drop = false;                    // non-streamed: cut the body short
  bool crash = false;                   // end the whole process at once (status 1)
  std::vector<Step> steps;              // streamed: what to send
};

struct HealthScript {
  int fail_first = 0;    // this many /health calls answer 503
  double fail_ms = 0;    // /health answers 503 for this long after start
};

struct Script {
  HealthScript health;
  std::vector<Reply> replies;
  std::optional<Reply> fallback;  // "default"
};

// The script used when none is given: every request gets a short answer.
Script default_script();

std::expected<Script, std::string> parse_script(const nlohmann::json& script);

}  // namespace lumra::standin
