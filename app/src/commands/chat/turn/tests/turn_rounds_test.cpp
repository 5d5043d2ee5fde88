// Stopping a round early: the user's cancel and the roll-back of a round
// that loops or degenerates.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "commands/chat/turn/chat_commands.h"
#include "commands/chat/turn/turn_texts.h"
#include "tests/turn_fixture.h"
#include "test_support/wait_until.h"

namespace lumra::chat::turn::testing {
namespace {

// A 200-character block without two neighbouring words where one holds
// the other, so only its repetition is degenerate.
const std::string kBlock =
    "Amber cedar delta ember fjord grove heron indigo juniper kestrel lumen maple nectar orchid pepper quartz "
    "raven sierra tundra umber violet willow xenon yarrow zephyr basil cobalt dune.";

Json deltas_with_pauses(const std::vector<std::string>& pieces, int pause_ms) {
  Json steps = Json::array();
  for (const auto& piece : pieces) {
    steps.push_back({{"delta", piece}});
    if (pause_ms > 0) steps.push_back({{"delay_ms", pause_ms}});
  }
  return steps;
}

// Runs cancel_chat as the bridge would, with the tab id as its JSON argument. The handle's
// shared_ptr has an empty deleter because the state still belongs to the fixture.
dispatch::Answer call_cancel_chat(state::AppState& state, const std::string& tab) {
  dispatch::CommandTable table;
  register_cancel_chat_command(table);
  const dispatch::Payload payload = dispatch::Payload::json(Json{{"tabId", tab}});
  dispatch::CommandContext ctx{
      "cancel_chat", payload, dispatch::ArgView(dispatch::Args("cancel_chat", payload), table.info("cancel_chat")),
      state::AppHandle{std::shared_ptr<state::AppState>(&state, [](state::AppState*) {}), nullptr}};
  return (*table.find("cancel_chat"))(ctx);
}

TEST_F(TurnTest, CancelEndsTheTurnWithTheTextShownSoFar) {
  const std::string shown = "Here is the first part of a long answer, already long enough to pass the hold-back.";
  // The gate holds the stream after the first delta, so the cancel arrives in the middle of a
  // round. The later deltas must not appear in the answer.
  start({round_steps(Json::array({{{"delta", shown}}, {{"gate", "more"}}, {{"delta", " Hidden one."}},
                                  {{"delay_ms", 20}}, {{"delta", " Hidden two."}}, {{"delay_ms", 20}},
                                  {{"delta", " Hidden three."}}}))});
  // No turn runs for the tab yet: nothing to flag, nothing logged.
  EXPECT_EQ(call_cancel_chat(*state, "default")->dump(), "null");
  EXPECT_FALSE(logged("cancel_chat: flagged tab default"));

  auto pending = std::async(std::launch::async, [&] { return send("Summarise the plan"); });
  ASSERT_TRUE(server->wait_for("gate_wait", 1, "more"));
  ASSERT_TRUE(lumra::testing::wait_until([&] { return !streamed_text().empty(); }));
  auto cancelled = call_cancel_chat(*state, "default");
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->dump(), "null");
  EXPECT_TRUE(logged("cancel_chat: flagged tab default"));
  // The gate is still closed here, so the turn has to end on the cancel alone, without another
  // delta from the model to wake it.
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  server->open_gate("more");
  auto answer = pending.get();
  ASSERT_TRUE(answer) << answer.error();

  EXPECT_EQ((*answer)["content"], shown);
  EXPECT_EQ(streamed_text(), shown);  // the held-back tail was released, nothing after the gate
  EXPECT_EQ(event_types().back(), "done");
  EXPECT_TRUE(logged("Chat turn cancelled by user after " + std::to_string(shown.size()) + " visible chars"));
  EXPECT_TRUE(server->wait_for("hangup", 1));
  EXPECT_TRUE(state->cancel_flags.empty());  // removed at the end of the turn
  auto rows = stored((*answer)["conversation_id"].get<std::string>());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].content, shown);
}

TEST_F(TurnTest, ABlockRepeatedVerbatimIsRolledBackAndTheReadStopsEarly) {
  const std::string intro = "Here is the overview you asked for.\n\n";
  std::vector<std::string> pieces = {intro};
  // The block has 183 characters and is cut into eight pieces, the last one 8 long. Twelve copies
  // and the intro make 97 pieces, and the copies follow each other without a separator.
  for (int copy = 0; copy < 12; ++copy)
    for (size_t at = 0; at < kBlock.size(); at += 25) pieces.push_back(kBlock.substr(at, 25));
  start({round_steps(deltas_with_pauses(pieces, 3))});
  auto answer = send("Give me an overview of the plan");
  ASSERT_TRUE(answer) << answer.error();

  // The loop is found once the fourth copy has been shown; the round is
  // cut back to where the first copy of the repeated text began.
  const std::string content = (*answer)["content"];
  const std::string shown = streamed_text();
  EXPECT_TRUE(content.starts_with("Here is the overview you asked for.\n\nAmber")) << content;
  // streamed_text() joins the deltas and does not apply the roll-back, so it is longer than the
  // answer, which has to be its beginning.
  EXPECT_TRUE(shown.starts_with(content));
  // With an intro of 37 characters the answer stays below 220, less than one whole copy, while at
  // least 769 characters were shown before the loop was noticed.
  EXPECT_LT(content.size(), intro.size() + kBlock.size());
  EXPECT_GE(shown.size(), intro.size() + 4 * kBlock.size());
  std::vector<Json> rollbacks;
  for (auto& e : chat_events())
    if (e.payload["event_type"] == "stream_rollback") rollbacks.push_back(e.payload);
  ASSERT_EQ(rollbacks.size(), 1u);
  // The event tells the interface how much of the shown text to keep, and that has to match the
  // final answer.
  EXPECT_EQ(rollbacks[0]["keep_chars"], content.size());
  EXPECT_EQ(event_types().back(), "done");
  // Just the beginning of the line is searched for, as the position where the loop began is not
  // fixed by this test.
  EXPECT_GE(log.find("Round 0 repeated a block verbatim (loop began at turn char "), 0);
  EXPECT_TRUE(logged("Turn ended on a degenerated round (repeated-block) — delivered " + std::to_string(content.size()) +
                     " chars of clean prefix"));
  // The stand-in saw the client go long before its last step.
  ASSERT_TRUE(server->wait_for("hangup", 1));
  // The limit is 48, half of the 97 pieces; the intro and the four copies needed to find the loop
  // already take 33.
  for (const Json& e : server->events())
    if (e["event"] == "hangup") { EXPECT_LT(e["steps_sent"].get<int>(), static_cast<int>(pieces.size()) / 2); }
}

TEST_F(TurnTest, DoubledTokensRollTheRoundBackToItsLastParagraph) {
  const std::string clean = "Here is the summary.\n\n";
  // Two pairs of neighbouring words where one holds the other, "report reports" and "inform
  // information", make the second paragraph degenerate.
  const std::string raw = clean + "The report reports that the inform information is complete.";
  start({round_text(raw)});
  auto answer = send("Summarise the quarterly plan");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["content"], "Here is the summary.");
  int rollbacks = 0;
  for (auto& e : chat_events())
    if (e.payload["event_type"] == "stream_rollback") {
      ++rollbacks;
      // 22 characters are kept, the blank line included; the final answer has 20 because the line
      // breaks at its end are trimmed.
      EXPECT_EQ(e.payload["keep_chars"], clean.size());
    }
  EXPECT_EQ(rollbacks, 1);
  EXPECT_TRUE(logged("Round 0 output degenerated (token-doubling, " + std::to_string(raw.size()) +
                     " chars) — rolling back to " + std::to_string(clean.size()) + " clean chars and ending turn"));
}

TEST_F(TurnTest, ADegeneratedRoundThatKeepsNothingShowsTheFallback) {
  // The same doubled words but no paragraph break before them, so there is no earlier text to go
  // back to and the round keeps 0 characters.
  start({round_text("report reports inform information")});
  auto answer = send("Summarise the quarterly plan");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["content"], FALLBACK_ANSWER);
  auto all = chat_events();
  // Guards the unsigned subtractions below. The events are counted from the end because the number
  // of deltas before the roll-back is not fixed; the fallback has to come after it, or it would be
  // rolled back too.
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[all.size() - 3].payload["event_type"], "stream_rollback");
  EXPECT_EQ(all[all.size() - 3].payload["keep_chars"], 0);
  EXPECT_EQ(all[all.size() - 2].payload["content"], FALLBACK_ANSWER);
}

}  // namespace
}  // namespace lumra::chat::turn::testing
