/*
 * Scores a finished answer by fixed rules. calls_in pulls the JSON objects that follow tool-call
 * tags out of the answer, and verify_response sorts their names into known and invented ones. It
 * then weighs those findings by the intent that classify_intent reads from the user's message.
 * to_record copies the verdict into a record for storage. Nothing is remembered between calls.
 */
#include "commands/chat/turn/reward_verifier/reward_verifier.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/chat/json_quotes.h"
#include "commands/chat/known_tools.h"
#include "common/bounded_json.h"
#include "common/text.h"

namespace lumra::reward_verifier {

namespace {

// Searched for anywhere in the lower-cased message, so each entry must be lower case.
constexpr std::array<std::string_view, 7> IDENTITY_PHRASES = {
    "who are you", "what is lumra", "what company", "who made you",
    "are you qwen", "are you alibaba", "what are you"};

// Compared as bare prefixes with no word boundary, so "hi" also takes "history of rome".
constexpr std::array<std::string_view, 14> DIALOGUE_OPENINGS = {
    "hey",         "hi",          "hello",     "bye",        "sup",
    "nice to meet you", "how are you", "what's up", "thanks", "thank you",
    "good morning", "good evening", "good afternoon", "how's it going"};

// The end of the JSON object that starts at `open` (just past its closing
// brace), counting braces outside strings only; none when it never closes.
std::optional<std::size_t> balanced_object_end(std::string_view text, std::size_t open) {
  // `open` must point at a "{": depth is then 1 before any "}" is met and is back at 0 at its
  // partner.
  int depth = 0;
  chat::JsonQuoteTracker quotes;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    // The tracker has to be given each character in order, or it would lose count of which quotes
    // are open.
    if (!quotes.outside(c)) continue;
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return std::nullopt;
}

// Calls written in the tag format, "<tool_call>" in any letter case.
std::vector<nlohmann::json> calls_in(std::string_view answer) {
  std::vector<nlohmann::json> calls;
  std::size_t pos = 0;
  while (auto tag = text::ascii_ifind(answer, "<tool_call>", pos)) {
    const std::size_t open = answer.find('{', *tag);
    if (open == std::string_view::npos) break;
    const auto end = balanced_object_end(answer, open);
    // An object that never closes ends the scan, and the calls found so far are kept.
    if (!end) break;
    auto parsed = common::parse_bounded(answer.substr(open, *end - open));
    if (parsed) calls.push_back(std::move(parsed.value));
    // Going on behind the object keeps a tag quoted inside its strings from being read as a second
    // call.
    pos = *end;
  }
  return calls;
}

}  // namespace

std::string classify_intent(std::string_view message) {
  const std::string t = text::to_lower(text::trim(message));
  // Identity is tested first, so "hi, who are you" is identity although it opens like dialogue.
  for (std::string_view phrase : IDENTITY_PHRASES)
    if (text::contains(t, phrase)) return "identity";
  for (std::string_view opening : DIALOGUE_OPENINGS)
    if (std::string_view(t).starts_with(opening)) return "dialogue";
  return "tool";
}

RewardVerdict verify_response(std::string_view message, std::string_view answer,
                              const std::optional<std::string>& expected_tool) {
  RewardVerdict v;
  const std::vector<nlohmann::json> calls = calls_in(answer);
  std::vector<std::string> known;
  for (const nlohmann::json& call : calls) {
    if (!call.is_object()) continue;
    auto name = call.find("name");
    // A call without a string name is neither known nor invented, but it still counts as fired.
    if (name == call.end() || !name->is_string()) continue;
    const std::string text = name->get<std::string>();
    if (chat::is_known_tool(text))
      known.push_back(text);
    else
      v.invented = true;
  }
  v.fired_tool = !calls.empty();
  v.canonical = v.fired_tool;
  if (!known.empty()) v.tool_name = known.front();
  if (expected_tool)
    v.right_tool = !known.empty() && known.front() == *expected_tool;
  else
    v.right_tool = v.fired_tool && !v.invented;

  if (classify_intent(message) == "tool") {
    // A known call earns 0.35 + 0.45 + 0.2 = 1.0, a known one that is not the expected tool 0.35 +
    // 0.2 = 0.55, an invented one 0.35, and no call 0.2.
    v.reward = (v.canonical ? 0.35 : 0.0) + (v.right_tool ? 0.45 : 0.0) + (v.invented ? 0.0 : 0.2);
    v.casual_no_tool = false;
  } else {
    // Here silence is best: no call earns 0.15 + 0.85 = 1.0, a known call 0.15 and an invented one
    // 0.
    v.reward = (v.invented ? 0.0 : 0.15) + (calls.empty() ? 0.85 : 0.0);
    v.casual_no_tool = calls.empty();
  }
  // The weights of either branch add up to 1, so the cap can only trim a rounding excess.
  v.reward = std::min(v.reward, 1.0);
  return v;
}

store::RewardRecord to_record(std::string_view message, const RewardVerdict& verdict,
                              bool short_answer) {
  store::RewardRecord r;
  // The intent is worked out again, so `message` must be the one the verdict was made from, or
  // class and reward would disagree.
  r.intent_class = classify_intent(message);
  r.tool_name = verdict.tool_name;
  r.fired_tool = verdict.fired_tool;
  r.right_tool = verdict.right_tool;
  r.canonical = verdict.canonical;
  r.invented = verdict.invented;
  r.casual_no_tool = verdict.casual_no_tool;
  r.confirm_present = short_answer;
  r.reward = verdict.reward;
  r.synced = false;
  return r;
}

}  // namespace lumra::reward_verifier
