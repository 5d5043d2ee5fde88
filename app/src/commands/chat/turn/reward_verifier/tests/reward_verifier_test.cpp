/*
 * Pins down the intent classes, the reward sums and the reading of tool calls, going through the
 * public functions alone. The two table tests run one input per row and label a failure with that
 * input. The other tests feed in broken, nested or repeated calls and follow one verdict into its
 * record. The tool names find_files and read_file must stay known tools, and fly_drone, fly and
 * nope unknown ones, for the expectations to hold.
 */
#include "commands/chat/turn/reward_verifier/reward_verifier.h"

#include <gtest/gtest.h>

namespace lumra::reward_verifier {
namespace {

// The rows cover letter case, outer spaces and the prefix rule; the empty message matches no
// phrase and so falls through to "tool".
TEST(ClassifyIntent, IdentityDialogueTool) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Who are you?", "identity"},   {"  so WHAT IS LUMRA exactly", "identity"},
      {"hi there", "dialogue"},       {"history of rome", "dialogue"},
      {"Thanks a lot", "dialogue"},   {"find my report", "tool"},
      {"", "tool"},                   {"  hello", "dialogue"},
  };
  for (const auto& [message, intent] : cases) EXPECT_EQ(classify_intent(message), intent) << message;
}

TEST(VerifyResponse, RewardArithmetic) {
  // One row: the three inputs, then the verdict expected of them. `casual` is true just for small
  // talk or identity questions answered without a call.
  struct Case {
    std::string message;
    std::string answer;
    std::optional<std::string> expected;
    double reward;
    bool fired, right, invented, casual;
    std::optional<std::string> tool;
  };
  // Some rows below leave out the closing tag, which makes no difference: a call ends at its
  // balancing brace.
  const std::string known_call = "<tool_call>{\"name\": \"find_files\", \"arguments\": {}}</tool_call>";
  // The same known call earns 1.0 for a task, 0.55 when another tool was expected and 0.15 after
  // an identity question, so message and expectation matter as much as the answer.
  const std::vector<Case> cases = {
      {"hi there", "Hello! How can I help?", std::nullopt, 1.0, false, false, false, true, std::nullopt},
      {"find my report", known_call, std::nullopt, 1.0, true, true, false, false, "find_files"},
      {"find my report", "<tool_call>{\"name\": \"fly_drone\"}", std::nullopt, 0.35, true, false, true, false,
       std::nullopt},
      {"find my report", "I looked but found nothing.", std::nullopt, 0.2, false, false, false, false,
       std::nullopt},
      {"Who are you?", known_call, std::nullopt, 0.15, true, true, false, false, "find_files"},
      {"find my report", "<TOOL_CALL>{\"name\": \"read_file\"}", std::nullopt, 1.0, true, true, false, false,
       "read_file"},
      {"find my report", known_call, std::string("read_file"), 0.55, true, false, false, false, "find_files"},
      {"find my report", known_call, std::string("find_files"), 1.0, true, true, false, false, "find_files"},
      {"find my report", "<tool_call>{\"arguments\": {}}", std::nullopt, 1.0, true, true, false, false,
       std::nullopt},
      {"hi", "<tool_call>{\"name\": \"fly\"}", std::nullopt, 0.0, true, false, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " / " + c.answer);
    const RewardVerdict v = verify_response(c.message, c.answer, c.expected);
    // Sums such as 0.35 + 0.2 are not exact in binary, so the comparison allows a few units of
    // rounding.
    EXPECT_DOUBLE_EQ(v.reward, c.reward);
    EXPECT_EQ(v.fired_tool, c.fired);
    // There is no column for canonical because it is set from the same condition as fired_tool.
    EXPECT_EQ(v.canonical, c.fired);
    EXPECT_EQ(v.right_tool, c.right);
    EXPECT_EQ(v.invented, c.invented);
    EXPECT_EQ(v.casual_no_tool, c.casual);
    EXPECT_EQ(v.tool_name, c.tool);
    EXPECT_LE(v.reward, 1.0);
  }
}

TEST(VerifyResponse, CallsAreReadWithBalancedBraces) {
  // Braces inside strings do not end the object early.
  auto v = verify_response("find it", "<tool_call>{\"name\": \"find_files\", \"q\": \"} {\"}", std::nullopt);
  // If quoted braces counted, the object would be cut at the first "}" inside "q", the piece would
  // not parse and no call would be seen.
  EXPECT_TRUE(v.fired_tool);
  EXPECT_EQ(v.tool_name, "find_files");
  // Two calls: the first known one is the tool name; an invented one marks it.
  v = verify_response("do it",
                      "<tool_call>{\"name\": \"nope\"}</tool_call><tool_call>{\"name\": \"read_file\"}",
                      std::nullopt);
  // The unknown name comes first in the answer, which shows that tool_name is the first known call
  // and not simply the first call.
  EXPECT_EQ(v.tool_name, "read_file");
  EXPECT_TRUE(v.invented);
  // Unclosed or unparsable calls are no calls.
  EXPECT_FALSE(verify_response("do it", "<tool_call>{\"name\": \"read_file\"", std::nullopt).fired_tool);
  // The braces balance here, so it is the parser that rejects the unquoted key.
  EXPECT_FALSE(verify_response("do it", "<tool_call>{name: read_file}", std::nullopt).fired_tool);
  // With no "{" after the tag there is nothing to parse, and the scan stops.
  EXPECT_FALSE(verify_response("do it", "<tool_call> no brace", std::nullopt).fired_tool);
  EXPECT_FALSE(verify_response("do it", std::string(1 << 20, '{'), std::nullopt).fired_tool);
  // So are calls nested deeper than outside JSON may be.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // The scan counts braces and not square brackets, so it finds this object whole; the 600 nested
  // arrays have to be turned down by the bounded parse.
  EXPECT_FALSE(verify_response("do it", "<tool_call>{\"name\": \"read_file\", \"a\": " + deep + "}", std::nullopt)
                   .fired_tool);
}

// The message goes to both functions, since the record's intent is classified afresh.
TEST(ToRecord, CarriesTheVerdict) {
  const RewardVerdict v = verify_response("find my report", "<tool_call>{\"name\": \"find_files\"}", std::nullopt);
  const store::RewardRecord r = to_record("find my report", v, true);
  // to_record never sets id or created_at, so both are still empty here.
  EXPECT_EQ(r.id, "");
  EXPECT_EQ(r.intent_class, "tool");
  EXPECT_EQ(r.tool_name, "find_files");
  EXPECT_TRUE(r.fired_tool);
  EXPECT_TRUE(r.right_tool);
  EXPECT_TRUE(r.canonical);
  EXPECT_FALSE(r.invented);
  EXPECT_FALSE(r.casual_no_tool);
  // Comes from the third argument and not from the verdict.
  EXPECT_TRUE(r.confirm_present);
  EXPECT_DOUBLE_EQ(r.reward, 1.0);
  EXPECT_FALSE(r.synced);
  EXPECT_EQ(r.created_at, "");
  EXPECT_TRUE(chat::is_known_tool(r.tool_name.value_or("")));
}

}  // namespace
}  // namespace lumra::reward_verifier
