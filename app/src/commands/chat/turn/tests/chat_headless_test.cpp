// The chat turn end to end: streamed answers, tool rounds, cancel,
// roll-backs, history, early endings and the relay, through the real
// `lumra-ai --headless` (see headless_chat.h).
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

#include "commands/chat/turn/system_prompt.h"
#include "platform/ports.h"
#include "tests/create_note_result.h"
#include "tests/headless_chat.h"
#include "test_support/wait_until.h"

namespace lumra::chat::turn {
namespace {

using namespace testing;
using lumra::testing::wait_until;
using std::chrono::seconds;

TEST_F(ChatHeadless, AStreamedAnswerReachesTheInterfaceByteForByte) {
  const std::vector<std::string> pieces = {"Lyon is ", "known for ", "its food, ", "its old town ",
                                           "and the meeting of two rivers, the Rh\xC3\xB4ne and the Sa\xC3\xB4ne."};
  // The second round is for the turn on tab t2 further down; without it that request would have no
  // scripted reply.
  start({streamed({{"fragments", pieces}}), streamed({{"text", "Zero tokens asked."}})});
  Ordered answer = chat_send({{"message", "Tell me about Lyon"}, {"tabId", "t1"}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  std::string text;
  for (auto& p : pieces) text += p;
  EXPECT_EQ(answer["value"]["content"], text);
  // Ordered keeps members as they arrived, so this list checks their order as well as their names.
  std::vector<std::string> keys;
  for (auto& [key, value] : answer["value"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"content", "conversation_id", "id", "role", "timestamp"}));

  ASSERT_TRUE(events->wait_for_done("t1"));
  auto frames = events->frames();
  std::vector<Json> payloads = events->chat("t1");
  EXPECT_EQ(joined_deltas(payloads), text);
  // Compares the raw text of each delta, because parsing it would lose member order. The expected
  // frame is rebuilt from the delta's own content, so an extra member or a different escape shows
  // up.
  for (const Frame& f : frames) {
    if (f.name != "chat-event") continue;
    Json p = Json::parse(f.data);
    if (p["event_type"] != "delta") continue;
    EXPECT_EQ(f.data, R"({"content":)" + Json(p["content"]).dump() + R"(,"event_type":"delta","tab_id":"t1"})");
  }
  // Taking the last payload also checks that nothing follows "done" on this tab.
  const Json& done = payloads.back();
  EXPECT_EQ(done["event_type"], "done");
  EXPECT_EQ(done["conversation_id"], answer["value"]["conversation_id"]);
  std::vector<std::string> timing;
  for (auto& [key, value] : done["timing"].items()) timing.push_back(key);
  EXPECT_EQ(timing, (std::vector<std::string>{"decode_tok_per_s", "elapsed_ms", "est_tok_per_s", "est_tokens",
                                              "output_chars", "ttft_ms"}));

  // The request as the model server received it, byte for byte: compact,
  // members sorted, the built-in prompt (no model notes in a fresh data
  // folder), the temperature as the exact widening of 0.45f.
  auto bodies = streamed_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  // Dumping the prompt as a JSON string escapes its quotes and newlines, so it can be spliced into
  // the expected request text.
  const std::string prompt = Json(std::string(SYSTEM_PROMPT_V18)).dump();
  EXPECT_EQ(bodies[0],
            R"({"cache_prompt":true,"chat_template_kwargs":{"enable_thinking":false},"max_tokens":8192,"messages":[{"content":)" +
                prompt +
                R"(,"role":"system"},{"content":"Tell me about Lyon","role":"user"}],"repeat_penalty":1.2,"stop":["</tool_call>","<|im_end|>","<|endoftext|>"],"stream":true,"temperature":0.44999998807907104,"top_p":0.9})");

  // maxTokens 0 goes out as 0.
  ASSERT_EQ(chat_send({{"message", "Tell me about Lyon"}, {"tabId", "t2"}, {"maxTokens", 0}})["ok"], true);
  bodies = streamed_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  // Zero is a value of its own here and is not replaced by the 8192 sent when maxTokens is absent.
  EXPECT_EQ(Json::parse(bodies[1])["max_tokens"], 0);

  // Two rows per turn in the conversation it created.
  const std::string id = answer["value"]["conversation_id"];
  auto rows = sql("SELECT role, content FROM messages WHERE conversation_id = '" + id + "' ORDER BY ordinal");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"user", "Tell me about Lyon"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"assistant", text}));
}

TEST_F(ChatHeadless, AToolRoundAnnouncesTheCallAndFeedsTheResultBack) {
  // The number among the tags is deliberate: it must be dropped without failing the call.
  start({streamed({{"fragments", {"Saving that note.\n",
                                  tagged_call("create_note", {{"title", "Groceries"},
                                                              {"content", "milk, eggs"},
                                                              {"tags", Json::parse(R"(["shopping", 5, "weekly"])")}})}}}),
         streamed({{"text", "Your note is saved."}})});
  Ordered answer = chat_send({{"message", "save a note called Groceries with milk and eggs"}, {"tabId", "t1"}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  ASSERT_TRUE(events->wait_for_done("t1"));
  // The answer joins the prose of both rounds with a blank line between them, and the text of the
  // call is not part of it.
  EXPECT_EQ(answer["value"]["content"], "Saving that note.\n\nYour note is saved.");

  // The note as the notes page lists and finds it; its tags without the
  // number.
  Ordered notes = ipc("get_notes");
  ASSERT_EQ(notes["ok"], true) << notes.dump();
  ASSERT_EQ(notes["value"].size(), 1u);
  const Json note = Json::parse(notes["value"][0].dump());
  const std::string note_id = note.value("id", "");
  EXPECT_EQ(note.value("title", ""), "Groceries");
  EXPECT_EQ(note.value("preview", ""), "milk, eggs");
  Ordered found = ipc("search_notes", {{"query", "eggs"}});
  ASSERT_EQ(found["value"].size(), 1u) << found.dump();
  EXPECT_EQ(found["value"][0]["id"], note_id);
  EXPECT_EQ(sql("SELECT tags FROM notes"), (std::vector<std::vector<std::string>>{{R"(["shopping","weekly"])"}}));
  // The result text can be completed only now, since the note's id is chosen by the application.
  // It is expected again in the tool_end event and in the follow-up request.
  const std::string result = kCreateNoteResult + note_id + ")";

  // The change event between the call's start and end, each payload's
  // members sorted, the same call id on both ends.
  std::vector<Frame> library;
  // Records library and chat events in one sequence, so their relative order can be checked.
  // Deltas are left out, which keeps the expected list to the four events that matter.
  std::vector<std::string> order;
  Json start_event;
  std::string start_frame, end_frame;
  for (const Frame& f : events->frames()) {
    if (f.name == "notes-changed" || f.name == "documents-changed") {
      library.push_back(f);
      order.push_back(f.name);
    }
    if (f.name != "chat-event") continue;
    Json p = Json::parse(f.data);
    if (p["event_type"] == "tool_start") {
      // The call id is random, so it is taken from the start event and used to build the exact
      // frames expected for both ends.
      start_event = p;
      start_frame = f.data;
    }
    if (p["event_type"] == "tool_end") end_frame = f.data;
    if (p["event_type"] != "delta") order.push_back(p["event_type"]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"tool_start", "notes-changed", "tool_end", "done"}));
  ASSERT_EQ(library.size(), 1u);
  EXPECT_EQ(library[0].data, R"({"tab_id":"t1","tool_name":"create_note"})");
  const std::string call_id = start_event.value("tool_call_id", "");
  // The pattern of a random (version 4) UUID: the third group begins with 4 and the fourth with 8,
  // 9, a or b.
  EXPECT_TRUE(std::regex_match(call_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << call_id;
  EXPECT_EQ(start_frame, R"({"event_type":"tool_start","tab_id":"t1","tool_call_id":")" + call_id +
                             R"(","tool_name":"create_note"})");
  EXPECT_EQ(end_frame, R"({"artifact":{"href":"/notes","id":")" + note_id +
                           R"(","kind":"note","title":"Groceries"},"content":)" + Json(result).dump() +
                           R"(,"event_type":"tool_end","tab_id":"t1","tool_call_id":")" + call_id + R"("})");

  auto audit = sql("SELECT tool_name, status, block_reason FROM tool_audit");
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0], (std::vector<std::string>{"create_note", "executed", "<null>"}));

  // The next request ends with the round's prose and the result.
  auto bodies = streamed_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  const Json messages = Json::parse(bodies[1])["messages"];
  // System prompt, user message, the round's prose and the tool result make four. The result goes
  // out under the user role.
  ASSERT_EQ(messages.size(), 4u);
  // The prose is trimmed and the call removed for the model, while the answer shown to the user
  // kept its line break.
  EXPECT_EQ(messages[2], (Json{{"content", "Saving that note."}, {"role", "assistant"}}));
  EXPECT_EQ(messages[3], (Json{{"content", "[System: Tool execution results]\n[Tool Result: create_note]\n" + result},
                               {"role", "user"}}));
}

TEST_F(ChatHeadless, CancelBehindAGateEndsWithWhatWasShownAndHangsUp) {
  const std::string shown = "The first part of the answer is long enough to pass the filter's hold-back easily.";
  start({streamed({{"steps", Json::array({{{"delta", shown}}, {{"gate", "rest"}}, {{"delta", " Never shown."}},
                                          {{"delay_ms", 30}}, {{"delta", " Nor this."}}, {{"delay_ms", 30}},
                                          {{"delta", " Nor this one."}}})}})});
  // chat_send returns only when the turn is over, so it runs on another thread while this one
  // cancels.
  auto pending = std::async(std::launch::async, [&] { return chat_send({{"message", "Summarise the plan"}, {"tabId", "t1"}}); });
  ASSERT_TRUE(standin_wait("gate_wait", 1, "rest"));
  // Reaching the gate shows that the server sent the first piece, not that the application has
  // published it. Cancelling before that could end the turn with nothing shown.
  ASSERT_TRUE(wait_until([&] { return !joined_deltas(events->chat("t1")).empty(); }, seconds(10)));
  EXPECT_EQ(ipc("cancel_chat", {{"tabId", "t1"}}).dump(), R"({"ok":true,"value":null})");
  // The gate is still closed here, so the turn has to end by the cancel itself and not because
  // more data arrived.
  ASSERT_EQ(pending.wait_for(seconds(15)), std::future_status::ready);
  Ordered answer = pending.get();
  open_gate("rest");
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["value"]["content"], shown);
  ASSERT_TRUE(events->wait_for_done("t1"));
  EXPECT_EQ(joined_deltas(events->chat("t1")), shown);
  EXPECT_TRUE(standin_wait("hangup"));
  EXPECT_NE(log_text().find("cancel_chat: flagged tab t1"), std::string::npos);
  const std::string id = answer["value"]["conversation_id"];
  // A cancelled turn is stored like any other: the user's message and the part of the answer that
  // was shown.
  auto rows = sql("SELECT content FROM messages WHERE conversation_id = '" + id + "' ORDER BY ordinal");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], shown);
}

TEST_F(ChatHeadless, LoopsAndDoubledTokensAreRolledBack) {
  const std::string block =
      "Amber cedar delta ember fjord grove heron indigo juniper kestrel lumen maple nectar orchid pepper quartz "
      "raven sierra tundra umber violet willow xenon yarrow zephyr basil cobalt dune.";
  Json steps = Json::array({{{"delta", "Here is the overview you asked for.\n\n"}}});
  // Many more copies than the loop check needs to see: the stand-in goes on
  // writing until it notices the hang-up, which on a busy machine can be
  // dozens of pieces after the application stopped reading.
  for (int copy = 0; copy < 48; ++copy)
    for (size_t at = 0; at < block.size(); at += 25) {
      steps.push_back({{"delta", block.substr(at, 25)}});
      steps.push_back({{"delay_ms", 3}});
    }
  // The part expected to survive in the second round. What follows it contains "report reports"
  // and "inform information", the doubled beginnings that trigger the roll-back.
  const std::string clean = "Here is the summary.\n\n";
  start({streamed({{"steps", steps}}),
         streamed({{"text", clean + "The report reports that the inform information is complete."}})});

  for (const char* tab : {"loop", "doubling"}) {
    SCOPED_TRACE(tab);
    Ordered answer = chat_send({{"message", "Give me an overview of the plan"}, {"tabId", tab}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    ASSERT_TRUE(events->wait_for_done(tab));
    const std::string content = answer["value"]["content"];
    std::vector<Json> rollbacks;
    for (const Json& p : events->chat(tab))
      if (p["event_type"] == "stream_rollback") rollbacks.push_back(p);
    ASSERT_EQ(rollbacks.size(), 1u);
    if (std::string(tab) == "loop") {
      EXPECT_EQ(rollbacks[0]["keep_chars"], content.size());  // ASCII: characters are bytes
      EXPECT_TRUE(content.starts_with("Here is the overview you asked for.")) << content;
      // The introduction has 37 characters, so this limit leaves room for one copy of the block
      // but not for a second.
      EXPECT_LT(content.size(), 40 + block.size());
    } else {
      // The roll-back keeps 22 characters, including the blank line, while the final answer is
      // trimmed to 20.
      EXPECT_EQ(rollbacks[0]["keep_chars"], clean.size());
      EXPECT_EQ(content, "Here is the summary.");
    }
  }
  // The loop's read ended long before the stand-in was through.
  ASSERT_TRUE(standin_wait("hangup"));
  for (const Json& e : standin_log()) {
    if (e["event"] != "hangup") continue;
    // The script has 769 steps: the introduction, then 48 copies of 8 pieces with a delay after
    // each. A quarter is 192 steps, or about twelve copies, which leaves slack for a slow machine
    // yet proves the reading stopped early.
    EXPECT_LT(e["steps_sent"].get<int>(), static_cast<int>(steps.size()) / 4);
  }
}

// One byte per piece: no frame on /events ever carries a piece of the echo
// marker or what follows it, and the acknowledgement shown before it is
// rolled back to the answer.
TEST_F(ChatHeadless, AMarkerSentByteByByteNeverReachesTheEvents) {
  const std::string text = "Here is the plan for the week.\nSure! [System: SECRET echo of the tool result]";
  std::vector<std::string> bytes;
  // Builds a string of one character per byte, so the marker is split at every possible place.
  for (char c : text) bytes.emplace_back(1, c);
  start({streamed({{"fragments", bytes}})});
  Ordered answer = chat_send({{"message", "Summarise the plan for the week"}, {"tabId", "t1"}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  ASSERT_TRUE(events->wait_for_done("t1"));
  // "Sure!" goes together with the marker, although it was harmless text and may already have been
  // shown.
  EXPECT_EQ(answer["value"]["content"], "Here is the plan for the week.");
  // Searches the raw text of all frames, whatever their name. "[Sys" catches the case where only
  // the beginning of the marker slips out.
  for (const Frame& f : events->frames())
    for (const char* hidden : {"SECRET", "[Sys", "echo"}) EXPECT_EQ(f.data.find(hidden), std::string::npos) << f.data;
  // Replays the stream as the interface would, appending deltas and cutting at each roll-back, to
  // check that the screen ends up equal to the answer.
  std::string shown;
  for (const Json& p : events->chat("t1")) {
    if (p["event_type"] == "delta") shown += p["content"].get<std::string>();
    if (p["event_type"] == "stream_rollback") shown = shown.substr(0, p["keep_chars"].get<size_t>());  // ASCII
  }
  EXPECT_EQ(shown, "Here is the plan for the week.");
}

TEST_F(ChatHeadless, HistoryOutlivesARestartAndAnUnreadableRowIsLeftAlone) {
  start({streamed({{"text", "Lyon it is."}})});
  Ordered first = chat_send({{"message", "Plan a weekend in Lyon"}, {"tabId", "t1"}});
  ASSERT_EQ(first["ok"], true) << first.dump();
  const std::string id = first["value"]["conversation_id"];
  // Ending the process means the next one can know the earlier turn only from the database.
  stop_app();

  // A new process, a new tab naming the conversation: the earlier turn is
  // sent with the new message.
  start({streamed({{"text", "Add the food market."}})});
  ASSERT_EQ(chat_send({{"message", "What should we eat?"}, {"tabId", "new"}, {"conversationId", id}})["ok"], true);
  const Json messages = Json::parse(streamed_bodies().at(0))["messages"];
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1], (Json{{"content", "Plan a weekend in Lyon"}, {"role", "user"}}));
  EXPECT_EQ(messages[2], (Json{{"content", "Lyon it is."}, {"role", "assistant"}}));
  EXPECT_EQ(messages[3], (Json{{"content", "What should we eat?"}, {"role", "user"}}));
  auto rows = sql("SELECT role, content FROM messages WHERE conversation_id = '" + id + "' ORDER BY ordinal");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], (std::vector<std::string>{"assistant", "Add the food market."}));
  stop_app();

  // A stored row the store cannot read: the turn answers and is added
  // after the stored rows, which stay byte for byte.
  sql("UPDATE messages SET content = X'00FF' WHERE conversation_id = '" + id + "' AND ordinal = 1");
  // Type and hexadecimal content are compared because a changed storage class could go unnoticed
  // in the plain text.
  const auto before = sql("SELECT id, typeof(content), hex(content) FROM messages ORDER BY ordinal");
  start({streamed({{"text", "Noted."}})});
  Ordered third = chat_send({{"message", "And on Sunday?"}, {"tabId", "again"}, {"conversationId", id}});
  ASSERT_EQ(third["ok"], true) << third.dump();
  EXPECT_EQ(third["value"]["conversation_id"], id);
  auto after = sql("SELECT id, typeof(content), hex(content) FROM messages ORDER BY ordinal");
  ASSERT_EQ(after.size(), before.size() + 2);
  // Drops the two rows of the new turn, leaving the old ones to be compared with the earlier
  // snapshot.
  after.resize(before.size());
  EXPECT_EQ(after, before);
  // The four stored rows have ordinals 0 to 3. The new ones must continue at 4 even though row 1
  // cannot be read, otherwise they would collide or fall out of order.
  EXPECT_EQ(sql("SELECT role, content FROM messages WHERE conversation_id = '" + id + "' AND ordinal >= 4 ORDER BY ordinal"),
            (std::vector<std::vector<std::string>>{{"user", "And on Sunday?"}, {"assistant", "Noted."}}));
}

TEST_F(ChatHeadless, EarlyEndingsFailuresAndTheGenerationLock) {
  // The rounds are used up in sequence by the sections below: one failure, six broken calls, then
  // one reply each for tabs a and b.
  std::vector<Json> rounds = {streamed({{"status", 503}, {"body", "loading model"}})};
  // The missing comma between the two arguments makes the JSON invalid. There is no closing tag
  // because "</tool_call>" is among the stop strings of the request, so a model server ends its
  // output before it.
  const std::string broken = "<tool_call>\n{\"name\": \"create_note\", \"arguments\": {\"title\": \"A\" \"content\": \"B\"}}\n";
  for (int i = 0; i < 6; ++i) rounds.push_back(streamed({{"fragments", {broken}}}));
  rounds.push_back(streamed({{"steps", Json::array({{{"delta", "Tab a answers, "}}, {{"gate", "a"}}, {{"delta", "then ends."}}})}}));
  rounds.push_back(streamed({{"text", "Tab b answers."}}));
  start(rounds);

  // Small talk: answered without a request.
  Ordered hi = chat_send({{"message", "hi"}, {"tabId", "t1"}});
  EXPECT_EQ(hi.dump(), R"({"ok":true,"value":{"content":"Hey! What can I help you with?","conversation_id":null}})");
  ASSERT_TRUE(events->wait_for_done("t1"));
  // No request was made, so the 503 round is still waiting for the next message. Greeting the
  // model here would shift every later count.
  EXPECT_TRUE(streamed_bodies().empty());

  // A failed request: its text, no "done".
  Ordered failed = chat_send({{"message", "Summarise the plan"}, {"tabId", "t2"}});
  EXPECT_EQ(failed.dump(), R"({"ok":false,"error":"Inference stream error (503 Service Unavailable): loading model"})");

  // Broken calls are corrected up to the round limit, then the turn ends.
  Ordered capped = chat_send({{"message", "save a note about the budget"}, {"tabId", "t3"}});
  ASSERT_EQ(capped["ok"], true) << capped.dump();
  EXPECT_EQ(capped["value"]["content"], "I couldn't produce a clean response for that. Please try again.");
  // One failed request and six attempts at the broken call. The round limit is what ends this
  // turn, since the next scripted round belongs to tab a.
  EXPECT_EQ(streamed_bodies().size(), 7u);
  ASSERT_TRUE(events->wait_for_done("t3"));  // the answer can come before the events
  size_t blocked = 0;
  for (const Json& p : events->chat("t3")) blocked += p["event_type"] == "tool_blocked";
  EXPECT_EQ(blocked, 6u);
  // Checked after the third tab has finished, which gives a late event from the failed turn time
  // to appear.
  EXPECT_TRUE(events->chat("t2").empty());

  // Two tabs: the second's request waits until the first turn is over.
  auto a = std::async(std::launch::async, [&] { return chat_send({{"message", "Summarise the plan"}, {"tabId", "a"}}); });
  // Makes certain that tab a is in the middle of its generation before tab b asks for one.
  ASSERT_TRUE(standin_wait("gate_wait", 1, "a"));
  auto b = std::async(std::launch::async, [&] { return chat_send({{"message", "Summarise the budget"}, {"tabId", "b"}}); });
  // There is no event for "still waiting", so b gets a moment in which it could wrongly send its
  // request.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Seven from before plus the one for tab a; b's must not be among them while the gate is closed.
  EXPECT_EQ(streamed_bodies().size(), 8u);
  open_gate("a");
  EXPECT_EQ(a.get()["value"]["content"], "Tab a answers, then ends.");
  EXPECT_EQ(b.get()["value"]["content"], "Tab b answers.");
  EXPECT_EQ(streamed_bodies().size(), 9u);

  // An image file that is not there.
  Ordered image = ipc("chat_send_image", {{"message", "what is this?"}, {"imagePath", (dir.path() / "missing.png").string()}});
  EXPECT_EQ(image.dump(), R"({"ok":false,"error":"Failed to read image: No such file or directory"})");
}

TEST_F(ChatHeadless, NotReadyYetAnswersTheWarmingUpMessage) {
  // Health checks fail for 60 seconds, far longer than the test needs, so the message arrives
  // while the model is not ready.
  start({}, {{"health", {{"fail_ms", 60000}}}}, {}, false);
  Ordered answer = chat_send({{"message", "Summarise the plan"}, {"tabId", "t1"}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  std::vector<std::string> keys;
  for (auto& [key, value] : answer["value"].items()) keys.push_back(key);
  // This answer has its members in a different order from a normal one and carries no
  // conversation_id, so the list is compared as it arrived.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "role", "content", "timestamp"}));
  EXPECT_EQ(answer["value"]["content"], "LUMRA is warming up — the local model is still loading. Try again in a moment.");
  ASSERT_TRUE(events->wait_for_done("t1"));
  EXPECT_EQ(events->chat("t1").back().dump(), R"({"event_type":"done","tab_id":"t1"})");
  // The warming-up text comes from the application itself and the message is not passed to the
  // model.
  EXPECT_TRUE(streamed_bodies().empty());
}

TEST_F(ChatHeadless, LongHistoryIsCompactedByTheModelOrWithoutIt) {
  std::vector<Json> rounds;
  // Ten answers of 600 characters, five for each tab. Together with messages of the same length
  // they make the history long enough to be compacted on the fifth turn.
  for (int i = 0; i < 10; ++i) rounds.push_back(streamed({{"text", std::string(600, static_cast<char>('k' + i))}}));
  // Compaction requests are not streamed, so they are matched by content instead of taking a
  // scripted round. The two entries have the same condition and serve one request each: the first
  // wraps its JSON object in prose, the second offers none and forces the fallback.
  Json extra = {{"replies", Json::array({{{"when", {{"stream", false}, {"contains", "context compressor"}}},
                                          {"text", "Sure: {\"done\":[\"planned Lyon\"],\"open\":[]} done."}},
                                         {{"when", {{"stream", false}, {"contains", "context compressor"}}},
                                          {"text", "no object here"}}})}};
  start(rounds, extra);
  for (const char* tab : {"model", "fallback"}) {
    SCOPED_TRACE(tab);
    for (int turn = 0; turn < 5; ++turn)
      ASSERT_EQ(chat_send({{"message", std::string(600, static_cast<char>('a' + turn))}, {"tabId", tab}})["ok"], true);
    ASSERT_TRUE(events->wait_for_done(tab, 5));
    size_t thinking = 0;
    for (const Json& p : events->chat(tab)) thinking += p["event_type"] == "thinking";
    // Compaction is announced once in five turns, so the four shorter ones went out without it.
    EXPECT_EQ(thinking, 1u);
  }
  auto bodies = streamed_bodies();
  // Compaction requests are absent from this list, so index 4 is the fifth turn of the first tab
  // and index 9 that of the second.
  ASSERT_EQ(bodies.size(), 10u);
  // The fifth turn of each tab sends the state entry in place of its
  // first four messages.
  const Json model_turn = Json::parse(bodies[4])["messages"];
  // The object is cut out of the surrounding "Sure:" and "done." and stands directly after the
  // system prompt, under the assistant role.
  EXPECT_EQ(model_turn[1], (Json{{"content", "[SESSION STATE]\n{\"done\":[\"planned Lyon\"],\"open\":[]}"}, {"role", "assistant"}}));
  const Json fallback_turn = Json::parse(bodies[9])["messages"];
  EXPECT_TRUE(fallback_turn[1]["content"].get<std::string>().starts_with("[SESSION STATE]\n{\"asks\":"))
      << fallback_turn[1].dump();
  size_t compaction_requests = 0;
  for (const Json& e : standin_log())
    if (e["event"] == "request" && e["body"].get<std::string>().find("context compressor") != std::string::npos)
      ++compaction_requests;
  // One request per tab: an unusable reply leads straight to the fallback and is not asked for
  // again.
  EXPECT_EQ(compaction_requests, 2u);
}

TEST_F(ChatHeadless, ATurnThroughTheRelay) {
  start({streamed({{"fragments", {"Through ", "the relay ", "as well."}}})}, Json::object(), {{"LUMRA_CHAT_BACKEND", "SDAR"}});
  Ordered answer = chat_send({{"message", "Summarise the plan"}, {"tabId", "t1"}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["value"]["content"], "Through the relay as well.");
  ASSERT_TRUE(events->wait_for_done("t1"));
  EXPECT_EQ(joined_deltas(events->chat("t1")), "Through the relay as well.");
  auto bodies = streamed_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(Json::parse(bodies[0])["messages"].back()["content"], "Summarise the plan");

  // Without the relay the next turn cannot reach the model.
  platform::kill_port(8765);
  // Killing the process and the port becoming free are separate moments. A turn sent in between
  // might still find a listener.
  ASSERT_TRUE(wait_until([] { return platform::listening_pids(8765).empty(); }));
  Ordered failed = chat_send({{"message", "Summarise the budget"}, {"tabId", "t1"}});
  EXPECT_EQ(failed["ok"], false);
  EXPECT_NE(failed["error"].get<std::string>().find("Couldn't connect"), std::string::npos) << failed.dump();
  // The count has not moved, so the application did not quietly turn to the model server directly
  // when the relay was gone.
  EXPECT_EQ(streamed_bodies().size(), 1u);
}

TEST_F(ChatHeadless, ARelayedFailureReachesTheTurnWithTheModelServersMessage) {
  // An error sent as a stream event after the reply has begun, when the HTTP status can no longer
  // report it.
  const std::string mid_stream_error =
      "data: {\"error\":{\"code\":500,\"message\":\"boom mid-stream\",\"type\":\"server_error\"}}\n\n";
  // In the raw literal the surrogate escapes stay as written and reach the parser as JSON. The two
  // newlines come from an ordinary literal because they must be real ones: they end the stream
  // event.
  const std::string lone_half =
      R"(data: {"choices":[{"delta":{"content":"Lone \ud800 half and a whole \ud83d\ude00 pair."}}]})" "\n\n";
  start({streamed({{"status", 500}, {"message", "model exploded"}}),
         streamed({{"steps", Json::array({{{"delta", "Partial answer, "}}, {{"raw", mid_stream_error}}})}}),
         streamed({{"steps", Json::array({{{"raw", lone_half}}, {{"done", true}}})}})},
        Json::object(), {{"LUMRA_CHAT_BACKEND", "SDAR"}});

  Ordered exploded = chat_send({{"message", "Summarise the plan"}, {"tabId", "t1"}});
  EXPECT_EQ(exploded.dump(), R"({"ok":false,"error":"Inference stream error (500 Internal Server Error): model exploded"})");
  Ordered mid_stream = chat_send({{"message", "Summarise the budget"}, {"tabId", "t2"}});
  // The text already streamed does not rescue the turn. The error's code 500 gets its standard
  // reason phrase, so the message has the same form as the one for a failed status.
  EXPECT_EQ(mid_stream.dump(),
            R"({"ok":false,"error":"Inference stream error (500 Internal Server Error): boom mid-stream"})");

  // A lone half of a surrogate pair costs one character, not the answer.
  Ordered answer = chat_send({{"message", "Summarise the plan"}, {"tabId", "t3"}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  // EF BF BD is U+FFFD, which takes the place of the lone half. The complete pair d83d de00
  // becomes the single four-byte character F0 9F 98 80.
  const std::string text = "Lone \xEF\xBF\xBD half and a whole \xF0\x9F\x98\x80 pair.";
  EXPECT_EQ(answer["value"]["content"], text);
  const std::string id = answer["value"]["conversation_id"];
  auto rows = sql("SELECT content FROM messages WHERE conversation_id = '" + id + "' AND role = 'assistant'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], text);
  // Three turns made three requests, so neither failure was retried behind the user's back.
  EXPECT_EQ(streamed_bodies().size(), 3u);
}

}  // namespace
}  // namespace lumra::chat::turn
