// The frame of a turn: the early endings, the streamed answer with its
// request, a failed request, and turns of two tabs.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "commands/chat/turn/chat_commands.h"
#include "commands/chat/turn/turn_texts.h"
#include "conversations/conversations.h"
#include "tests/turn_fixture.h"

namespace lumra::chat::turn::testing {
namespace {

// The turn runs on a second thread while this one holds the generation lock, and the five-second
// wait turns a blocked turn into a plain failure. The two events also fix what this path leaves
// out: no conversation_id and no timing in "done".
TEST_F(TurnTest, SmallTalkIsAnsweredWithoutModelLockOrHistory) {
  start({});
  state->server_ready.store(false);  // answered even while the model loads
  state->generation_lock.lock();       // and while another turn runs
  auto pending = std::async(std::launch::async, [&] { return send("hi"); });
  const bool answered = pending.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // The unlock comes before the assertion because a failed ASSERT leaves the test at once. The
  // future of std::async waits in its destructor for the turn to end, and a turn stuck on the
  // still-held lock would then hang the test instead of failing it.
  state->generation_lock.unlock();
  ASSERT_TRUE(answered) << "small talk waited for the generation lock";
  auto answer = pending.get();
  ASSERT_TRUE(answer) << answer.error();
  // The answer is an ordered_json, which keeps insertion order, so comparing the dumped text also
  // fixes the order of the members.
  EXPECT_EQ(answer->dump(), R"({"content":"Hey! What can I help you with?","conversation_id":null})");
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[0].bytes, R"({"content":"Hey! What can I help you with?","event_type":"delta","tab_id":"default"})");
  EXPECT_EQ(events()[1].bytes, R"({"event_type":"done","tab_id":"default"})");
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(state->chat_sessions.empty());
}

// A turn that finds the model not ready succeeds with a fixed text. The question stays in the
// tab's history so that later turns can see it, but nothing is written to the store.
TEST_F(TurnTest, NotReadyAnswersTheWarmingUpMessageAndKeepsTheUserMessage) {
  start({});
  state->server_ready.store(false);
  TurnRequest r = request("what is in my notes folder?");
  r.tab_id = "t1";
  auto answer = send(r);
  ASSERT_TRUE(answer) << answer.error();
  // Iterating an ordered_json gives the keys as they were inserted. The comparison therefore
  // checks their order and also that no conversation_id is present.
  std::vector<std::string> keys;
  for (auto& [key, value] : answer->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "role", "content", "timestamp"}));
  EXPECT_EQ((*answer)["role"], "assistant");
  EXPECT_EQ((*answer)["content"], WARMING_UP_TEXT);
  EXPECT_TRUE((*answer)["timestamp"].get<std::string>().ends_with("+00:00"));
  EXPECT_EQ(event_types(), (std::vector<std::string>{"delta", "done"}));
  EXPECT_EQ(events()[1].bytes, R"({"event_type":"done","tab_id":"t1"})");
  EXPECT_TRUE(requests().empty());
  // One entry means that the warming-up text itself was not added as an assistant message.
  ASSERT_EQ(history("t1").size(), 1u);
  EXPECT_EQ(history("t1")[0].content, "what is in my notes folder?");
  std::lock_guard guard(state->store->mutex);
  EXPECT_TRUE(store::conv_list(*state->store->store, 10)->empty());
}

TEST_F(TurnTest, StreamedAnswerGoesOutAsDeltasAndIsTheAnswer) {
  start({round_fragments({"Paris ", "is the ", "capital of France", " and its largest city by far, ",
                          "with about two million people."})});
  TurnRequest r = request("What is the capital of France?");
  r.tab_id = "tab-7";
  auto answer = send(r);
  ASSERT_TRUE(answer) << answer.error();
  const std::string text = "Paris is the capital of France and its largest city by far, with about two million people.";
  EXPECT_EQ((*answer)["content"], text);
  EXPECT_EQ(streamed_text(), text);
  std::vector<std::string> keys;
  for (auto& [key, value] : answer->items()) keys.push_back(key);
  // These keys come in another order than those of the warming-up answer, and conversation_id is
  // among them because this turn was stored.
  EXPECT_EQ(keys, (std::vector<std::string>{"content", "conversation_id", "id", "role", "timestamp"}));

  auto all = chat_events();
  ASSERT_GE(all.size(), 2u);
  // The loop leaves out the last event, which has to be "done". How the text is split into deltas
  // is not fixed, so the test asks for at least one and compares the joined text instead of the
  // five fragments.
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_EQ(all[i].payload["event_type"], "delta");
    // The content is copied from the event itself, so this line checks the shape and the sorted
    // member order of the bytes; the text is checked by streamed_text() above.
    EXPECT_EQ(all[i].bytes, Json({{"content", all[i].payload["content"]}, {"event_type", "delta"}, {"tab_id", "tab-7"}}).dump());
  }
  const Json& done = all.back().payload;
  EXPECT_EQ(done["event_type"], "done");
  EXPECT_EQ(done["conversation_id"], (*answer)["conversation_id"]);
  std::vector<std::string> timing_keys;
  for (auto& [key, value] : done["timing"].items()) timing_keys.push_back(key);
  EXPECT_EQ(timing_keys, (std::vector<std::string>{"decode_tok_per_s", "elapsed_ms", "est_tok_per_s", "est_tokens",
                                                   "output_chars", "ttft_ms"}));
  EXPECT_EQ(done["timing"]["output_chars"], text.size());
  // Integer division: the 90 characters of this answer give an estimate of 22 tokens.
  EXPECT_EQ(done["timing"]["est_tokens"], text.size() / 4);

  // One streamed request, its members sorted, the fixed fields and the
  // temperature as the exact widening of 0.45f.
  ASSERT_EQ(server->request_bodies().size(), 1u);
  const std::string body = server->request_bodies()[0];
  Json parsed = Json::parse(body);
  // Json sorts its members when parsing, so dumping it again gives the same bytes only if the
  // request was written compactly and already sorted.
  EXPECT_EQ(body, parsed.dump());
  EXPECT_NE(body.find(R"("max_tokens":8192,"messages":[{"content":)"), std::string::npos);
  EXPECT_NE(body.find(R"("repeat_penalty":1.2,"stop":["</tool_call>","<|im_end|>","<|endoftext|>"],"stream":true,"temperature":0.44999998807907104,"top_p":0.9})"),
            std::string::npos)
      << body;
  EXPECT_TRUE(body.starts_with(R"({"cache_prompt":true,"chat_template_kwargs":{"enable_thinking":false},)"));
  EXPECT_EQ(parsed["messages"].size(), 2u);
  EXPECT_EQ(parsed["messages"][1], (Json{{"content", "What is the capital of France?"}, {"role", "user"}}));
}

TEST_F(TurnTest, MaxTokensZeroIsKeptAndDeepThinkRaisesTheTemperature) {
  start({round_text("One."), round_text("Two.")});
  TurnRequest r = request("Summarise the plan");
  // Zero is a value set in the optional, unlike an empty one, and has to reach the model as 0
  // instead of being replaced by the default.
  r.max_tokens = 0;
  ASSERT_TRUE(send(r));
  r.max_tokens.reset();
  r.deep_think = true;
  // Another tab keeps the first turn's dialogue out of the second request.
  r.tab_id = "other";
  ASSERT_TRUE(send(r));
  auto sent = streamed_requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["max_tokens"], 0);
  // 0.5 is exact as a float, so it is written without a tail of digits as 0.45f is; the comma in
  // the pattern makes sure that nothing follows the 5.
  EXPECT_NE(server->request_bodies()[1].find(R"("temperature":0.5,)"), std::string::npos);
  EXPECT_EQ(sent[1]["max_tokens"], 8192);
}

// The question the user typed survives a failed model call: it is stored
// with the error the user saw, in a new conversation or the one it was
// asked in, so it can be reopened and sent again.
TEST_F(TurnTest, AFailedRequestEndsTheTurnWithItsTextAndKeepsTheQuestion) {
  // The reply has its own "when", so it answers streamed requests with the status and body that
  // the error text below is built from.
  start({{{"when", {{"stream", true}}}, {"status", 503}, {"body", "loading model"}}});
  TurnRequest r = request("Summarise the plan");
  r.tab_id = "t1";
  auto answer = send(r);
  ASSERT_FALSE(answer);
  const std::string error = "Inference stream error (503 Service Unavailable): loading model";
  EXPECT_EQ(answer.error(), error);
  EXPECT_TRUE(events().empty());  // no delta, no done
  // The tab's history holds the question alone, while the store gets a second row with the error.
  ASSERT_EQ(history("t1").size(), 1u);
  EXPECT_EQ(history("t1")[0].role, "user");
  EXPECT_TRUE(state->cancel_flags.contains("t1"));  // left for the tab's next turn to replace
  std::string id;
  {
    std::lock_guard guard(state->store->mutex);
    auto all = store::conv_list(*state->store->store, 10);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    id = (*all)[0].id;
  }
  auto rows = stored(id);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].role, "user");
  EXPECT_EQ(rows[0].content, "Summarise the plan");
  EXPECT_EQ(rows[1].role, "assistant");
  EXPECT_EQ(rows[1].content, "Error: " + error);

  // A connection dropped in the middle of the answer, in a conversation
  // that already holds a turn: the question is added after it, and the
  // answer with the text streamed before the error.
  start({round_text("The first answer."),
         round_steps(Json::array({{{"delta", "Part of an answer that "}}, {{"drop", true}}}))});
  auto first = send("What is the plan?");
  ASSERT_TRUE(first) << first.error();
  TurnRequest again = request("And the budget?");
  again.conversation_id = (*first)["conversation_id"].get<std::string>();
  auto failed = send(again);
  ASSERT_FALSE(failed);
  auto later = stored(*again.conversation_id);
  // Two rows come from the first turn and two from the failed one. The streamed part ended in a
  // space, which the stored text drops before the blank line and the error.
  ASSERT_EQ(later.size(), 4u);
  EXPECT_EQ(later[2].content, "And the budget?");
  // The part already read stays, the error after it.
  EXPECT_EQ(later[3].content, "Part of an answer that\n\nError: " + failed.error());
  // Ordinals start at 0 and run on through the conversation, so the fourth row has 3.
  EXPECT_EQ(later[3].ordinal, 3);
}

// The generation lock serialises turns of all tabs: the second tab's
// request reaches the model only after the first turn has finished.
TEST_F(TurnTest, TurnsOfTwoTabsNeverOverlapAtTheModel) {
  start({round_steps(Json::array({{{"delta", "First tab answer, "}}, {{"gate", "first"}}, {{"delta", "finished."}}})),
         round_text("Second tab answer.")});
  TurnRequest a = request("Summarise the plan");
  a.tab_id = "a";
  TurnRequest b = request("Summarise the budget");
  b.tab_id = "b";
  std::thread first([&] { ASSERT_TRUE(send(a)); });
  ASSERT_TRUE(server->wait_for("gate_wait", 1, "first"));
  std::thread second([&] { ASSERT_TRUE(send(b)); });
  // The pause gives tab b time to reach the model if nothing held it back. A late start of b
  // cannot make the check below fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(requests().size(), 1u);
  server->open_gate("first");
  first.join();
  second.join();
  ASSERT_EQ(requests().size(), 2u);
  // Every event of tab a comes before any event of tab b.
  bool seen_b = false;
  for (auto& e : chat_events()) {
    if (e.payload["tab_id"] == "b") seen_b = true;
    if (seen_b) { EXPECT_EQ(e.payload["tab_id"], "b"); }
  }
  EXPECT_EQ(history("a").back().content, "First tab answer, finished.");
  EXPECT_EQ(history("b").back().content, "Second tab answer.");
}

// The text "hi" alone gets the canned reply without a model call, so the request counted here
// shows that the image switches that shortcut off.
TEST_F(TurnTest, AnAttachedImageTakesTheWholeTurnEvenForSmallTalk) {
  start({round_text("A red square.")});
  TurnRequest r = request("hi");
  r.image_base64 = "iVBORw0KGgo=";
  auto answer = send(r);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["content"], "A red square.");
  ASSERT_EQ(streamed_requests().size(), 1u);
  // A copy, not a reference: streamed_requests() returns a temporary vector that is gone at the
  // end of this statement.
  const Json last = streamed_requests()[0]["messages"].back();
  EXPECT_EQ(last["content"][1]["image_url"]["url"], "data:image/png;base64,iVBORw0KGgo=");
  auto rows = stored((*answer)["conversation_id"].get<std::string>());
  ASSERT_EQ(rows.size(), 2u);
  // The store keeps the bare base64 text as it came in; the data URL prefix is added for the
  // model's request.
  EXPECT_EQ(rows[0].image_url, "iVBORw0KGgo=");
  EXPECT_FALSE(rows[1].image_url);
}

// Runs a registered chat command on the fixture's state through a command table built for this
// call. The name has to be one that register_chat_commands adds, since the result of find is
// dereferenced unchecked.
dispatch::Answer call_command(state::AppState& state, const TurnDeps& deps, const std::string& name, const Json& args) {
  dispatch::CommandTable table;
  register_chat_commands(table, deps);
  const dispatch::Payload payload = dispatch::Payload::json(args);
  // The shared_ptr has a deleter that does nothing because the fixture already owns the state; a
  // normal one would delete it a second time.
  dispatch::CommandContext ctx{
      name, payload, dispatch::ArgView(dispatch::Args(name, payload), table.info(name)),
      state::AppHandle{std::shared_ptr<state::AppState>(&state, [](state::AppState*) {}), nullptr}};
  return (*table.find(name))(ctx);
}

TEST_F(TurnTest, ChatSendImageSendsTheFileAsBase64OnTheDefaultTab) {
  start({round_text("A tiny picture.")});
  // Not a decodable picture: the vision step passes it on unchanged.
  const auto file = dir.write("pic.png", std::string("\x89PNG\r\n\x1a\n\x00\x01", 10));
  auto answer = call_command(*state, deps, "chat_send_image", {{"message", "what is this?"}, {"imagePath", file.string()}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["content"], "A tiny picture.");
  EXPECT_FALSE((*answer)["conversation_id"].is_null());
  const Json last = streamed_requests().at(0)["messages"].back();
  // The ten bytes of the file, its zero byte included, encode to 16 characters: three full groups
  // of three bytes and one left over, hence the "==".
  EXPECT_EQ(last["content"][1]["image_url"]["url"], "data:image/png;base64,iVBORw0KGgoAAQ==");
  EXPECT_EQ(history("default").size(), 2u);

  auto missing = call_command(*state, deps, "chat_send_image",
                              {{"message", "what is this?"}, {"imagePath", (dir.path() / "none.png").string()}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to read image: No such file or directory");
  auto folder = call_command(*state, deps, "chat_send_image", {{"message", "what is this?"}, {"imagePath", dir.path().string()}});
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Failed to read image: Is a directory");
  // The count is still that of the first call, so both unreadable paths ended before a model
  // request.
  EXPECT_EQ(streamed_requests().size(), 1u);
}

}  // namespace
}  // namespace lumra::chat::turn::testing
