// Whole turns over what users ask a model to write: real documents (the
// README, licence texts, lists, tables) and code. None is cut or refused,
// code is shown, stored and read back byte for byte, and a call the turn
// does not run is named to the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/chat/answer_cleanup.h"
#include "commands/chat/fenced_code.h"
#include "commands/chat/turn/turn_texts.h"
#include "commands/chat/tests/real_texts.h"
#include "notes/notes.h"
#include "tests/create_note_result.h"
#include "tests/turn_fixture.h"

namespace lumra::chat::turn::testing {
namespace {

using lumra::chat::testing::real_texts;

// The text in pieces of `size` bytes, cut only between characters.
std::vector<std::string> pieces_of(const std::string& text, size_t size) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = std::min(text.size(), at + size);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

std::string fenced_call(const std::string& name, Json args) {
  return "```tool\n" + Json{{"action", name}, {"arguments", std::move(args)}}.dump() + "\n```\n";
}

size_t count_of(const std::vector<std::string>& kinds, const std::string& kind) {
  return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind));
}

TEST_F(TurnTest, RealTextsAsTheAnswerAreNeitherCutNorRefused) {
  for (const auto& [name, text] : real_texts()) {
    SCOPED_TRACE(name);
    start({round_fragments(pieces_of(text, 24))});
    auto answer = send("Write the text out in full");
    ASSERT_TRUE(answer) << answer.error();
    const auto kinds = event_types();
    EXPECT_EQ(count_of(kinds, "stream_rollback"), 0u);
    EXPECT_EQ(streamed_text(), text.substr(text.find_first_not_of(" \n")));  // the lead-in white space goes
    EXPECT_EQ((*answer)["content"], clean_stream_text(text));
    auto rows = stored((*answer)["conversation_id"].get<std::string>());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].content, clean_stream_text(text));
  }
}

TEST_F(TurnTest, RealTextsAsANoteAreSavedAsWritten) {
  const bool saved = !kCreateNoteResult.starts_with("Error");
  for (const auto& [name, text] : real_texts()) {
    SCOPED_TRACE(name);
    start({round_fragments({"Saving it.\n", call("create_note", {{"title", name}, {"content", text}})}),
           round_text("Your note is saved.")});
    auto answer = send("save this text as a note");
    ASSERT_TRUE(answer) << answer.error();
    const auto kinds = event_types();
    EXPECT_EQ(count_of(kinds, "tool_blocked"), 0u);
    EXPECT_EQ(count_of(kinds, "tool_start"), 1u);
    EXPECT_EQ((*answer)["content"], "Saving it.\n\nYour note is saved.");
    if (!saved) continue;
    std::lock_guard guard(state->store->mutex);
    auto notes = store::note_list(*state->store->store, 10, std::nullopt);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 1u);
    auto note = store::note_get(*state->store->store, (*notes)[0].id);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->content, text);
  }
}

// A call inside a flood of text is not run, and the user is told so: with
// only the call in the round, nothing else would say what became of it.
TEST_F(TurnTest, ACallTheTurnDoesNotRunIsNamedToTheUser) {
  std::string repetitive;
  while (repetitive.size() < 10000) repetitive += "Row of the inventory: shelf, box, label.\n";
  struct Case {
    const char* name;
    std::string round;
    std::string_view reason;
  };
  const std::vector<Case> cases = {
      {"a 10 KB argument", fenced_call("create_note", {{"title", "Inventory"}, {"content", repetitive}}),
       OVERSIZED_CALL_REASON},
      {"a call after an echoed result", "[Tool Result: web_search]\nresults\n" + fenced_call("create_note", {{"title", "A"}}),
       ECHOED_CALL_REASON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({round_fragments({c.round})});
    auto answer = send("save the inventory as a note");
    ASSERT_TRUE(answer) << answer.error();
    std::vector<Json> blocked;
    for (const Event& e : chat_events())
      if (e.payload["event_type"] == "tool_blocked") blocked.push_back(e.payload);
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_EQ(blocked[0]["tool_name"], "create_note");
    EXPECT_EQ(blocked[0]["reason"], std::string(c.reason));
    const auto kinds = event_types();
    EXPECT_EQ(count_of(kinds, "tool_start"), 0u);
    EXPECT_EQ(kinds.back(), "done");
  }
}

// Every fenced block of `text`, fences included.
std::vector<std::string> code_blocks(const std::string& text) {
  std::vector<std::string> out;
  for (const CodeSpan& span : fenced_code_spans(text)) out.push_back(text.substr(span.begin, span.end - span.begin));
  return out;
}

TEST_F(TurnTest, CodeInAnAnswerIsShownStoredAndReadBackByteForByte) {
  const std::string greet = "Here is code:\n\n```python\ndef greet(name):\n    return name\n```\n\nDone.";
  std::string mixed;
  for (const auto& [name, text] : real_texts())
    if (name == "code.md") mixed = text;
  ASSERT_FALSE(mixed.empty());
  ASSERT_GE(code_blocks(mixed).size(), 6u);
  for (const std::string& answer_text : {greet, mixed}) {
    start({round_fragments(pieces_of(answer_text, 7))});
    auto answer = send("show me the code");
    ASSERT_TRUE(answer) << answer.error();
    const std::string id = (*answer)["conversation_id"];
    const auto rows = stored(id);
    ASSERT_EQ(rows.size(), 2u);
    // Live, stored and read back: the whole answer as the model wrote it
    // (the answer without the final line break).
    const std::string kept = answer_text.substr(0, answer_text.find_last_not_of('\n') + 1);
    EXPECT_EQ(streamed_text(), answer_text);
    EXPECT_EQ((*answer)["content"], kept);
    EXPECT_EQ(rows[1].content, kept);
    EXPECT_EQ(history().back().content, kept);
  }
}

TEST_F(TurnTest, ACallBesideACodeBlockRunsAndTheCodeStays) {
  for (const std::string code : {"```python\nprint('hi')\n    # kept\n```", "```javascript\nconsole.log(1)\n  run()\n```"}) {
    SCOPED_TRACE(code);
    const std::string prose = "Here is the script:\n\n" + code + "\n\n";
    start({round_fragments({prose, fenced_call("create_note", {{"title", "Script"}, {"content", "x"}})}),
           round_text("Saved it as a note.")});
    auto answer = send("save the script as a note");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(count_of(event_types(), "tool_start"), 1u);
    const std::string expected = "Here is the script:\n\n" + code + "\n\nSaved it as a note.";
    EXPECT_EQ((*answer)["content"], expected);
    EXPECT_EQ(stored((*answer)["conversation_id"].get<std::string>())[1].content, expected);
    // The model gets its own prose back with the code as it wrote it.
    const auto sent = streamed_requests();
    ASSERT_EQ(sent.size(), 2u);
    const Json& messages = sent[1]["messages"];
    EXPECT_EQ(messages[messages.size() - 2], (Json{{"content", "Here is the script:\n\n" + code}, {"role", "assistant"}}));
  }
}

}  // namespace
}  // namespace lumra::chat::turn::testing
