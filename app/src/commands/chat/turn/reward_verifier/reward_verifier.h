#pragma once
// Scores a finished chat turn: what kind of message the user sent, whether
// the final answer holds tool calls, whether they name real tools, and a
// reward between 0 and 1 stored as a reward-audit record.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "commands/chat/known_tools.h"
#include "reward/reward.h"

namespace lumra::reward_verifier {

// The tools the agent has; a call of any other name is invented.
using chat::KNOWN_TOOL_NAMES;

struct RewardVerdict {
  std::optional<std::string> tool_name;  // the first known tool called
  double reward = 0.0;
  bool fired_tool = false;
  bool right_tool = false;
  bool canonical = false;
  bool invented = false;
  bool casual_no_tool = false;
};

// "identity", "dialogue" or "tool".
std::string classify_intent(std::string_view message);

RewardVerdict verify_response(std::string_view message, std::string_view answer,
                              const std::optional<std::string>& expected_tool);

// The record to store: id and creation time are left to the store;
// `short_answer` is whether the trimmed answer has 1 to 119 bytes.
store::RewardRecord to_record(std::string_view message, const RewardVerdict& verdict,
                              bool short_answer);

}  // namespace lumra::reward_verifier
