// Round checks whose conditions are measures of the round's text, judged
// directly on a turn's state: which check wins, and the edges of the
// exploded-output measures.
#include "commands/chat/turn/round_outcome.h"

#include <gtest/gtest.h>

#include "commands/chat/turn/turn_texts.h"

namespace lumra::chat::turn {
namespace {

struct Judged {
  RoundJudgement judgement;
  TurnState turn;
};

// The subscriber captures `this`, so a Bench has to stay where it was built and outlive the events
// sent through its sink. `kinds` then holds the event types in the order they were sent.
struct Bench {
  state::EventSink sink;
  state::ToolMetrics metrics;
  std::vector<std::string> kinds;
  Bench() {
    sink.subscribe([this](const std::string&, const nlohmann::ordered_json& p) { kinds.push_back(p["event_type"]); });
  }
};

// The block has no closing tag, as when generation ends at the stop sequence. The filler needs no
// JSON escaping, so each content byte adds exactly one: call_of(n) is call_of(0).size() + n bytes
// long, which the size cases rely on.
std::string call_of(size_t content_bytes) {
  return "<tool_call>\n" + nlohmann::json{{"name", "create_note"}, {"arguments", {{"content", std::string(content_bytes, 'c')}}}}.dump() +
         "\n";
}

// Each run of eight words uses all eight, and the next run starts one word further on (amber, then
// cedar), so the text is not one phrase repeated. The final resize gives the exact length and may
// cut a word.
std::string prose(size_t bytes) {
  std::string out;
  static const char* words[] = {"amber ", "cedar ", "delta ", "fjord ", "grove ", "heron ", "lumen ", "maple "};
  for (size_t i = 0; out.size() < bytes; ++i) out += words[(i * 7 + i / 8) % 8];
  out.resize(bytes);
  return out;
}

TEST(RoundOutcome, ACancelledRoundEndsAsCancelledEvenWithARollBackPoint) {
  Bench bench;
  TurnEvents events(bench.sink, "t");
  TurnState turn;
  turn.user_message = "Summarise the plan";
  turn.round_counter = 0;
  turn.round_visible = "  Shown so far.  ";
  turn.turn_visible = turn.round_visible;
  turn.rollback_point = 3;
  // Both endings are now possible, a cancel and a roll-back to point 3. The flag is set before
  // judging, so the cancel has to win.
  turn.cancel_flag->store(true);
  RoundJudgement j = judge_round(turn, events, bench.metrics, "Shown so far.");
  EXPECT_EQ(j.verdict, RoundVerdict::EndTurn);
  // The answer is the visible text without its outer blanks.
  EXPECT_EQ(turn.answer, "Shown so far.");
  EXPECT_TRUE(turn.answer_shown);
  EXPECT_FALSE(turn.degeneration_kind);
  EXPECT_TRUE(bench.kinds.empty());  // no roll-back event
}

TEST(RoundOutcome, ExplodedMeasuresAtTheirEdges) {
  struct Case {
    const char* name;
    size_t previous_raw_length;
    std::string raw;
    bool exploded;
  };
  const std::string small_call = call_of(10);
  // The limits are exclusive. In the first row 999 + 1 + 7000 makes 8000 and passes; one byte more
  // does not. The share rows have 350 bytes after a round of 100, above the tripled 300: a block
  // of 140 is exactly 0.4 and passes, a longer one does not. From 99 bytes the growth is not held
  // against the round, though 350 is more than 297.
  const Case cases[] = {
      // Mostly a long call, so only the total counts.
      {"8000 bytes in all", 0, prose(999) + "\n" + call_of(7000 - call_of(0).size()), false},
      {"8001 bytes in all", 0, prose(999) + "\n" + call_of(7001 - call_of(0).size()), true},
      // The "\n" before the call is prose too.
      {"6000 bytes of prose", 0, prose(5999) + "\n" + small_call, false},
      {"6001 bytes of prose", 0, prose(6000) + "\n" + small_call, true},
      {"tripled with a block share above 0.4", 100, prose(350 - call_of(126).size()) + call_of(126), true},
      {"tripled with a block share of 0.4 exactly", 100, prose(350 - 140) + call_of(140 - call_of(0).size()), false},
      {"not more than tripled", 100, prose(300 - call_of(126).size()) + call_of(126), false},
      {"grown from under 100 bytes", 99, prose(350 - call_of(126).size()) + call_of(126), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    TurnEvents events(bench.sink, "t");
    TurnState turn;
    turn.user_message = "create a note with the plan";
    turn.round_counter = 1;
    turn.previous_raw_length = c.previous_raw_length;
    RoundJudgement j = judge_round(turn, events, bench.metrics, c.raw);
    EXPECT_EQ(j.verdict, c.exploded ? RoundVerdict::EndTurn : RoundVerdict::RunTools);
    // The length is stored whatever the verdict, as the next round's growth is measured against
    // it.
    EXPECT_EQ(turn.previous_raw_length, c.raw.size());
    if (c.exploded) {
      // An exploded round leaves an answer of at most 1200 bytes that still has to be shown.
      EXPECT_FALSE(turn.answer_shown);
      EXPECT_LE(turn.answer.size(), 1200u);
    }
  }
}

}  // namespace
}  // namespace lumra::chat::turn
