// What the interface is sent while a round streams: text as soon as it is
// safe, never a marker, and at the round's end exactly the settled answer.
#include <gtest/gtest.h>

#include <future>

#include "common/text.h"
#include "tests/turn_fixture.h"
#include "test_support/wait_until.h"

namespace lumra::chat::turn::testing {
namespace {

// The tab's message as the interface builds it from the events: deltas
// appended, a roll-back keeping its first characters. `each` sees the text
// after every event.
template <class Each>
std::string displayed(const std::vector<Event>& events, const std::string& tab, Each each) {
  std::string text;
  for (const Event& e : events) {
    if (e.payload["tab_id"] != tab) continue;
    const std::string kind = e.payload["event_type"];
    if (kind == "delta") text += e.payload["content"].get<std::string>();
    if (kind == "stream_rollback") text = std::string(text::first_chars(text, e.payload["keep_chars"].get<size_t>()));
    each(text);
  }
  return text;
}

TEST_F(TurnTest, AMarkerSplitAtEveryByteNeverReachesTheDeltasAndTheAnswerIsAsBefore) {
  struct Case {
    std::string text;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"Here is the plan for the week.\nSure! [System: SECRET echo of the tool result]",
       "Here is the plan for the week."},
      {"The summary has three parts: costs, dates and people.\nOkay.",
       "The summary has three parts: costs, dates and people."},
      {"Short. Got it.", "Short."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Json> rounds;
    for (size_t at = 1; at < c.text.size(); ++at) rounds.push_back(round_fragments({c.text.substr(0, at), c.text.substr(at)}));
    std::vector<std::string> bytes;
    for (char ch : c.text) bytes.emplace_back(1, ch);
    rounds.push_back(round_fragments(bytes));
    start(rounds);
    for (size_t turn = 0; turn < rounds.size(); ++turn) {
      TurnRequest r = request("Summarise the plan for the week");
      r.tab_id = "t" + std::to_string(turn);
      auto answer = send(r);
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ((*answer)["content"], c.answer) << "turn " << turn;
      int rollbacks = 0;
      const std::string shown = displayed(chat_events(), *r.tab_id, [&](const std::string& text) {
        for (const char* hidden : {"SECRET", "[System", "[Sys", "echo"})
          ASSERT_EQ(text.find(hidden), std::string::npos) << hidden << " shown in turn " << turn << ": " << text;
      });
      for (const Event& e : chat_events())
        if (e.payload["tab_id"] == *r.tab_id && e.payload["event_type"] == "stream_rollback") ++rollbacks;
      EXPECT_EQ(shown, c.answer) << "turn " << turn;
      EXPECT_LE(rollbacks, 1);
    }
  }
}

// The first words go out before the model has written the 64 bytes the
// settled pieces wait for.
TEST_F(TurnTest, TheFirstWordsAreSentBeforeTheRoundEnds) {
  start({round_steps(Json::array({{{"delta", "Lyon"}}, {{"gate", "more"}}, {{"delta", " is known for its food."}}}))});
  auto pending = std::async(std::launch::async, [&] { return send("Tell me about Lyon"); });
  ASSERT_TRUE(server->wait_for("gate_wait", 1, "more"));
  ASSERT_TRUE(lumra::testing::wait_until([&] { return streamed_text() == "Lyon"; }));
  server->open_gate("more");
  auto answer = pending.get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(streamed_text(), "Lyon is known for its food.");
  EXPECT_EQ((*answer)["content"], "Lyon is known for its food.");
}

}  // namespace
}  // namespace lumra::chat::turn::testing
