// The checks on a finished round, one row per behaviour: what the model
// wrote in each round, what the next request carries, the answer and the
// log line.
#include <gtest/gtest.h>

#include "commands/chat/turn/round_outcome.h"
#include "commands/chat/turn/system_prompt.h"
#include "commands/chat/turn/turn_texts.h"
#include "tests/turn_fixture.h"

namespace lumra::chat::turn::testing {
namespace {

// The comma between "A" and "content" is left out, so the arguments do not parse as JSON although
// the tag and the tool's name are in place. The text is thus still recognisable as a call, but a
// malformed one.
const std::string kBrokenCall = "<tool_call>\n{\"name\": \"create_note\", \"arguments\": {\"title\": \"A\" \"content\": \"B\"}}\n";

// Prose of distinct words, none holding its neighbour, so nothing but its
// length stands out.
std::string long_prose(size_t bytes) {
  static const char* words[] = {"amber", "basil", "cedar", "delta",  "ember",  "fjord", "grove", "heron",
                                "indigo", "juniper", "kestrel", "lumen", "maple", "nectar", "orchid", "pepper",
                                "quartz", "raven",   "sierra",  "tundra", "umber", "violet", "willow", "yarrow"};
  std::string out;
  // The fixed seed gives the same text on every run, so lengths, cut points and log lines can be
  // compared exactly.
  uint32_t seed = 7;
  while (out.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    // The index comes from the upper bits, because the low bits of such a generator repeat after a
    // few steps. 24 is the number of words in the list and has to change with it.
    out += words[(seed >> 16) % 24];
    out += ' ';
  }
  // The loop leaves at least `bytes` bytes, so this can only shorten; the full stop then brings
  // the length to exactly `bytes`. For 199 it keeps 198 bytes and adds one. `bytes` must be at
  // least 1, as 0 would wrap round to a huge size.
  out.resize(bytes - 1);
  return out + ".";
}

// The last two messages expected in a follow-up request. An empty `user` makes the table test skip
// the pair, which lets a case pass over an ordinary tool round and still check a later one.
struct NextRound {
  std::string assistant;  // the round's text as the model gets it back
  std::string user;       // the correction or notice
};

// One scripted turn and what must come of it. Entry i of `next` describes request i + 1, so `next`
// has to stay shorter than `rounds`.
struct CheckCase {
  const char* name;
  std::string message;
  std::vector<std::string> rounds;  // what the model writes, one reply per request
  std::vector<NextRound> next;      // per later request; an empty pair is not compared
  std::string answer;
  std::string log_line;  // empty: none expected
  std::optional<std::string> inline_context = std::nullopt;
  std::string_view blocked_reason = "";  // of the one "tool_blocked" expected, if any
};

std::vector<CheckCase> cases() {
  // The file access correction names the home directory twice, and it differs from machine to
  // machine, so the expected text is built at run time. The third value, "return", is the word
  // file_pattern_from takes from "Find my tax return pdf" in the last test below.
  const std::string home = home_directory_text();
  // Kept in a variable because the expected answer and log line are both derived from it. The call
  // adds 64 bytes and the line break one, so the log must say 6001 + 1 + 64 = 6066 chars, while
  // the answer holds just the first 1200 bytes of prose.
  const std::string exploded_prose = long_prose(6001);
  // Two pairs of cases show where a rule stops. A second tool probe on a casual message gets no
  // third request but the fallback sentence. An echoed result after a tool round goes back to the
  // model as a placeholder plus a notice, whereas in the first round the answer is simply cut
  // before the echo and the turn ends.
  std::vector<CheckCase> out = {
      {"malformed call is corrected",
       "save a note about the budget",
       {"Saving it.\n" + kBrokenCall, "Your note is saved."},
       {{"Saving it.\n" + kBrokenCall, std::string(CORRECTION_MALFORMED_TOOL_CALL)}},
       "Your note is saved.",
       "",
       std::nullopt,
       MALFORMED_CALL_REASON},
      {"refused file access on a task",
       "Find my tax return pdf on the desktop",
       {"I'm sorry, but I can't access your files.", "Found it."},
       {{"I'm sorry, but I can't access your files.",
         fill_placeholders(CORRECTION_FILESYSTEM_ACCESS, {home, home, "return"})}},
       "Found it.",
       ""},
      {"casual message probing a file tool, twice",
       "how is the weather on mars",
       {call("read_file", {{"path", "/tmp/x"}}), call("read_file", {{"path", "/tmp/y"}})},
       {{call("read_file", {{"path", "/tmp/x"}}), std::string(CORRECTION_CASUAL_NO_TOOL)}},
       std::string(CASUAL_FALLBACK),
       "Casual message — suppressing persistent spurious tool call"},
      {"casual message refused",
       "what do you think about cats",
       {"As an AI, I don't have opinions.", "Cats are wonderful companions."},
       {{"As an AI, I don't have opinions.", std::string(CORRECTION_CASUAL_REFUSAL)}},
       "Cats are wonderful companions.",
       "Casual message — correcting refusal"},
      {"current events answered from memory",
       "latest news about electric cars",
       {"Electric cars keep getting cheaper.", "I will look that up for you."},
       {{"Electric cars keep getting cheaper.",
         fill_placeholders(CORRECTION_WEB_RESEARCH, {"latest news about electric cars"})}},
       "I will look that up for you.",
       "Web-research message — correcting non-web tool routing"},
      {"ambiguous request answered with a local lookup",
       "find the current battery standards",
       {call("search_library", {{"query", "battery standards"}}), "Do you mean the web or your library?"},
       {{call("search_library", {{"query", "battery standards"}}), std::string(CORRECTION_AMBIGUOUS_SCOPE)}},
       "Do you mean the web or your library?",
       "Ambiguous scope — forcing ranked-tool clarification"},
      {"echoed tool result after a tool round",
       "save a note about the budget",
       {call("create_note", {{"title", "Budget"}}), "[Tool Result: create_note]\nError: it failed",
        "The note could not be saved."},
       {{}, {std::string(ECHO_PLACEHOLDER), std::string(ECHO_NOTICE)}},
       "The note could not be saved.",
       ""},
      {"an echo in the first round is not corrected",
       "save a note about the budget",
       {"Done.\n[Tool Result: create_note]\nNote saved"},
       {},
       "Done.",
       ""},
      {"narrated edit of the open document",
       "add a short summary",
       {"I've added a short summary to the document.", "Summary: the plan is on track."},
       {{"I've added a short summary to the document.", std::string(CORRECTION_NARRATED_EDIT)}},
       "Summary: the plan is on track.",
       "Model narrated a document edit without calling a tool (round 0) — nudging it to actually edit",
       "Document id: d-1\nTitle: Plan"},
      {"a call after 6001 bytes of prose is not run",
       "create a note with the plan",
       {exploded_prose + "\n" + call("create_note", {{"title", "Plan"}})},
       {},
       exploded_prose.substr(0, 1200),
       "Model output exploded (" + std::to_string(exploded_prose.size() + 1 + call("create_note", {{"title", "Plan"}}).size()) +
           " chars) on round 0 — force-ending tool loop",
       std::nullopt,
       OVERSIZED_CALL_REASON},
  };
  return out;
}

TEST_F(TurnTest, RoundChecksTable) {
  for (const CheckCase& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<Json> rounds;
    for (const auto& text : c.rounds) rounds.push_back(round_fragments({text}));
    // Each case gets a new state and an empty event list, so the counts below belong to this case
    // alone.
    start(rounds);
    TurnRequest r = request(c.message);
    r.inline_context = c.inline_context;
    auto answer = send(r);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["content"], c.answer);
    auto sent = streamed_requests();
    // One request per scripted reply: a correction that was not sent would give fewer, a needless
    // one more. It also has to hold before sent[i + 1] is read below.
    ASSERT_EQ(sent.size(), c.rounds.size());
    for (size_t i = 0; i < c.next.size(); ++i) {
      if (c.next[i].user.empty()) continue;
      const Json& messages = sent[i + 1]["messages"];
      // The correction is last and the round's own text just before it; with the user's message
      // there must be at least three, which also keeps the index below in range.
      ASSERT_GE(messages.size(), 3u);
      EXPECT_EQ(messages[messages.size() - 2], (Json{{"content", c.next[i].assistant}, {"role", "assistant"}}));
      EXPECT_EQ(messages.back(), (Json{{"content", c.next[i].user}, {"role", "user"}}));
    }
    // An empty log_line leaves the log unchecked.
    if (!c.log_line.empty()) { EXPECT_TRUE(logged(c.log_line)) << c.log_line; }
    const auto kinds = event_types();
    EXPECT_EQ(kinds.back(), "done");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "tool_blocked"), c.blocked_reason.empty() ? 0 : 1);
    for (const Event& e : chat_events())
      if (e.payload["event_type"] == "tool_blocked") { EXPECT_EQ(e.payload["reason"], std::string(c.blocked_reason)); }
    const bool malformed = c.blocked_reason == MALFORMED_CALL_REASON;
    // Only a call that cannot be parsed counts here; the oversized one is blocked too but must
    // leave the counter at 0.
    EXPECT_EQ(state->tool_metrics.tool_calls_malformed.load(), malformed ? 1u : 0u);
  }
}

TEST_F(TurnTest, ExplodedRoundsAreNotRunAndNamedByTheirMeasure) {
  // 8001 bytes with a call; and a 350-byte round after a 100-byte one,
  // with 150 bytes of it a tool block.
  const std::string first = "Saving.\n" + call("create_note", {{"title", "A"}, {"content", std::string(18, 'n')}});
  // The sizes are asserted because the second round is measured against the first: 350 bytes after
  // 100. The call is 79 bytes of JSON and 13 of tag and line breaks, and "Saving." with its line
  // break adds 8. A change in how calls are written would fail here first.
  ASSERT_EQ(first.size(), 100u);
  const std::string block = call("create_note", {{"title", "B"}, {"content", std::string(76, 'm')}});
  ASSERT_EQ(block.size(), 150u);
  const std::string prose = long_prose(199);
  const std::string grown = prose + "\n" + block;
  ASSERT_EQ(grown.size(), 350u);
  start({round_fragments({first}), round_fragments({grown})});
  auto answer = send("save two notes about the plan");
  ASSERT_TRUE(answer) << answer.error();
  // The measure is the whole round, tool block included: 199 + 1 + 150 = 350.
  EXPECT_TRUE(logged("Model output exploded (350 chars) on round 1 — force-ending tool loop"));
  const auto kinds = event_types();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "tool_start"), 1);  // round 0's call only
  // Only the call is dropped; the prose written before it still joins the answer.
  EXPECT_EQ((*answer)["content"], "Saving.\n\n" + prose);

  // 7850 bytes of prose, a line break and the 150-byte block make 8001. As this is round 0, there
  // is no earlier round to compare with, and size alone decides.
  start({round_fragments({long_prose(8001 - block.size() - 1) + "\n" + block})});
  ASSERT_TRUE(send("save a note about the plan"));
  EXPECT_TRUE(logged("Model output exploded (8001 chars) on round 0 — force-ending tool loop"));
  // start() emptied the event list, so the call that ran in the first turn is not counted here.
  const auto later = event_types();
  EXPECT_EQ(std::count(later.begin(), later.end(), "tool_start"), 0);
}

// Without a bound a model that keeps writing broken calls would keep the
// generation lock for ever; from the round limit on, a broken call ends
// the turn.
TEST_F(TurnTest, EndlessBrokenCallsEndAtTheRoundLimit) {
  // Ten replies are scripted but six requested, rounds 0 to 5, so it is the limit that ends the
  // turn and not the end of the script.
  std::vector<Json> rounds(10, round_fragments({kBrokenCall}));
  start(rounds);
  auto answer = send("save a note about the budget");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(streamed_requests().size(), 6u);
  EXPECT_EQ((*answer)["content"], FALLBACK_ANSWER);
  const auto kinds = event_types();
  // The call of the last round is reported as well, though no correction follows it.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "tool_blocked"), 6);
  // Nothing was visible, so the answer is shown before "done".
  ASSERT_GE(kinds.size(), 2u);
  // The index comes from the list of all events, so it fits chat_events() as long as the turn
  // sends no event of another name.
  EXPECT_EQ(chat_events()[kinds.size() - 2].payload["content"], FALLBACK_ANSWER);
  EXPECT_TRUE(logged("Round 5 wrote a malformed tool call again — round limit reached, ending turn"));
  EXPECT_EQ(state->tool_metrics.tool_calls_malformed.load(), 6u);
}

// Needs no server or state, hence no fixture. "Find", "my" and "tax" are passed over before
// "return" is taken; a message with nothing but filler, or an empty one, gives the pattern "*",
// and the chosen word keeps its capitals and its dot.
TEST(FilePattern, FirstLongWordThatIsNoFiller) {
  EXPECT_EQ(file_pattern_from("Find my tax return pdf"), "return");
  EXPECT_EQ(file_pattern_from("where is the folder"), "*");
  EXPECT_EQ(file_pattern_from("SHOW Quarterly.xlsx"), "Quarterly.xlsx");
  EXPECT_EQ(file_pattern_from(""), "*");
}

}  // namespace
}  // namespace lumra::chat::turn::testing
