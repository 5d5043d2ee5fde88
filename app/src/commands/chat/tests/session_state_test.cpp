/*
 * Pins how a chat history is condensed into one JSON object of five lists (asks, done, notes,
 * open, refs), and how three small readers take an object, a document id and a context size out of
 * plain text. The history tests build messages with msg and pass them through state_of, which
 * compacts and parses in one step, so they compare JSON values and not spelling. One test compares
 * the raw string instead, because the key order and the lack of spaces are part of the format. The
 * limits on length and count are checked as literal numbers, so a changed limit has to be changed
 * here too.
 */
#include "commands/chat/session_state.h"

#include <gtest/gtest.h>

namespace lumra::chat {
namespace {

using nlohmann::json;

// Every message gets the same id and timestamp, so tests can vary only the role, the content and
// the position in the list.
SessionMessage msg(std::string role, std::string content) {
  return SessionMessage{"id", std::move(role), std::move(content), "2026-01-01T00:00:00+00:00"};
}

// json::parse throws on malformed text, so a state that is not valid JSON fails the calling test
// before any comparison.
json state_of(const std::vector<SessionMessage>& messages) {
  const std::string text = compact_history_to_state(messages);
  return json::parse(text);
}

TEST(CompactHistoryToState, ToolBlocksBecomeDoneEntriesAndRefs) {
  const std::string block =
      "Creating it.<tool_call>{\"name\": \"create_document\", \"arguments\": {\"title\": \"Plan\", "
      "\"id\": \"doc-1234\"}}</tool_call>";
  // The same block is sent twice, yet one done entry and one ref are expected: repeated calls
  // collapse, while both asks stay in message order.
  const json state = state_of({msg("user", "make a plan"), msg("assistant", block),
                               msg("user", "again"), msg("assistant", block)});
  EXPECT_EQ(state["done"], json({"create_document \"Plan\" (doc-1234)"}));
  EXPECT_EQ(state["refs"], json({"doc-1234"}));
  EXPECT_EQ(state["asks"], json({"make a plan", "again"}));

  // A call that has a title but no name leaves no done entry. The closing tag is missing here as
  // well.
  const json nameless = state_of({msg("assistant", "<tool_call>{\"title\": \"x\"}")});
  EXPECT_TRUE(nameless["done"].empty());
}

TEST(CompactHistoryToState, CompactJsonWithSortedKeys) {
  // An empty history still yields all five keys, so a reader of the state can index them without
  // checking that they exist.
  EXPECT_EQ(compact_history_to_state({}), "{\"asks\":[],\"done\":[],\"notes\":[],\"open\":[],\"refs\":[]}");
  EXPECT_EQ(compact_history_to_state({msg("system", "ignored"), msg("tool", "ignored")}),
            "{\"asks\":[],\"done\":[],\"notes\":[],\"open\":[],\"refs\":[]}");
}

TEST(CompactHistoryToState, AsksAreCutAndCapped) {
  std::vector<SessionMessage> messages;
  // Seven asks go in and index 5 must be "ask 5", so the cap of six keeps the earliest asks and
  // drops "ask 6".
  for (int i = 0; i < 7; ++i) messages.push_back(msg("user", "ask " + std::to_string(i)));
  const json state = state_of(messages);
  ASSERT_EQ(state["asks"].size(), 6u);
  EXPECT_EQ(state["asks"][5], "ask 5");

  const std::string hundred(100, 'x');
  // The two leading spaces are trimmed before the cut. Cutting to 70 first and trimming afterwards
  // would leave only 68 x's.
  EXPECT_EQ(state_of({msg("user", "  " + hundred)})["asks"][0], std::string(70, 'x'));
  // Characters, not bytes.
  std::string wide;
  // Each é takes two bytes, so 70 kept characters make 140 bytes. A cut at 70 bytes would keep
  // just 35 of them.
  for (int i = 0; i < 80; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(state_of({msg("user", wide)})["asks"][0].get<std::string>().size(), 140u);
  // Duplicates among user asks are kept.
  EXPECT_EQ(state_of({msg("user", "same"), msg("user", "same")})["asks"].size(), 2u);
}

TEST(CompactHistoryToState, EarlierStateIsCarriedOver) {
  // The carried object is read although other text follows it. The old ask "x" is not carried,
  // while the open question moves into asks; the user's own message then adds the second "Which
  // file?". The number 3 among the notes is dropped because it is not a string.
  const json state = state_of(
      {msg("assistant",
           "[SESSION STATE]\n{\"done\": [\"a\"], \"open\": [\"Which file?\"], \"asks\": [\"x\"], "
           "\"notes\": [\"n\", 3], \"refs\": [\"r\"]} trailing"),
       msg("user", "Which file?")});
  EXPECT_EQ(state["done"], json({"a"}));
  EXPECT_EQ(state["asks"], json({"Which file?", "Which file?"}));
  EXPECT_EQ(state["notes"], json({"n"}));
  EXPECT_EQ(state["refs"], json({"r"}));
}

TEST(CompactHistoryToState, OpenQuestionsOnlyAfterTheLastUserMessage) {
  const std::string ask =
      "<tool_call>{\"name\": \"ask_user\", \"arguments\": {\"question\": \"Which folder?\"}}";
  // A user message after the question closes it. With no user message at all, as in the third
  // check, nothing is open either, so a question needs a user message before it and none after it.
  EXPECT_EQ(state_of({msg("assistant", ask), msg("user", "Desktop")})["open"], json::array());
  EXPECT_EQ(state_of({msg("user", "find it"), msg("assistant", ask)})["open"], json({"Which folder?"}));
  EXPECT_EQ(state_of({msg("assistant", ask)})["open"], json::array());
  const std::string prompt =
      "<tool_call>{\"name\": \"ask_user\", \"arguments\": {\"prompt\": \"" + std::string(120, 'q') + "\"}}";
  // The question text may also come under "prompt", and it is cut from 120 to 90 characters.
  EXPECT_EQ(state_of({msg("user", "u"), msg("assistant", prompt)})["open"][0], std::string(90, 'q'));
}

TEST(CompactHistoryToState, ReferenceTokensWithUnicodeBoundaries) {
  // Trailing hyphens are left off, so "NOTE:xyz9--" gives "NOTE:xyz9". A letter directly before
  // the label, x or é, rules the token out, and the two characters of "SHEET:ab" are too few. The
  // literal is split after \xA9 because a hex escape would otherwise swallow the D of DOC.
  const json state = state_of({msg(
      "assistant",
      "See DOC:a1b2c3, NOTE:xyz9-- and xDOC:abcd plus \xC3\xA9" "DOC:abcd and SHEET:ab and "
      "AB:\xC3\xA9t\xC3\xA9s")});
  EXPECT_EQ(state["refs"], json({"DOC:a1b2c3", "NOTE:xyz9", "AB:\xC3\xA9t\xC3\xA9s"}));

  std::string many;
  // Thirty different tokens are offered, so the 16 that remain come from the cap and not from the
  // removal of duplicates.
  for (int i = 0; i < 30; ++i) many += "DOC:item" + std::to_string(1000 + i) + " ";
  EXPECT_EQ(state_of({msg("assistant", many)})["refs"].size(), 16u);
}

TEST(CompactHistoryToState, StopsOncePast1200Bytes) {
  std::vector<SessionMessage> messages;
  for (int i = 0; i < 40; ++i) {
    // The letters repeat after 26 messages, so the number at the end keeps the titles distinct and
    // no entry is lost as a duplicate. The 40 titles alone hold 1670 bytes, well past the limit.
    // The checks below bracket the count loosely, so small changes to the entry format do not
    // break them.
    messages.push_back(msg("assistant", "<tool_call>{\"name\": \"create_note\", \"title\": \"" +
                                            std::string(40, 'a' + i % 26) + std::to_string(i) + "\"}"));
  }
  const json state = state_of(messages);
  EXPECT_LT(state["done"].size(), 40u);
  EXPECT_GT(state["done"].size(), 10u);
}

TEST(ExtractJsonObject, FirstBalancedObject) {
  EXPECT_EQ(extract_json_object("Here: {\"a\": {\"b\": 1}} and more words"), (json{{"a", {{"b", 1}}}}));
  EXPECT_EQ(extract_json_object("{\"a\": 1"), std::nullopt);
  EXPECT_EQ(extract_json_object("no object"), std::nullopt);
  // Only the first balanced span is tried. When "{not json}" fails to parse, the valid object
  // after it is not looked for.
  EXPECT_EQ(extract_json_object("{not json} {\"a\": 1}"), std::nullopt);
  // Braces inside strings count too, as the walk does not read strings.
  EXPECT_EQ(extract_json_object("{\"a\": \"}\"}"), std::nullopt);
  // An object nested deeper than outside JSON may be is not read.
  EXPECT_EQ(extract_json_object("{\"a\": " + std::string(600, '[') + std::string(600, ']') + "}"), std::nullopt);
}

TEST(ExtractDocIdFromContext, IdAfterTheLabel) {
  // The id ends at the comma here and at the bracket in the next check. White space after the
  // colon is required, and U+00A0 counts as such, while "id:abc" without any gives no id.
  EXPECT_EQ(extract_doc_id_from_context("Document id: 7f3e-22, title X"), "7f3e-22");
  EXPECT_EQ(extract_doc_id_from_context("Open.\nDocument id:\xC2\xA0" "abc]"), "abc");
  EXPECT_EQ(extract_doc_id_from_context("Document id:abc"), std::nullopt);
  EXPECT_EQ(extract_doc_id_from_context("nothing"), std::nullopt);
}

TEST(ParseCtxSize, UnsignedDecimalOnly) {
  EXPECT_EQ(parse_ctx_size("8192"), 8192u);
  EXPECT_EQ(parse_ctx_size("+6000"), 6000u);
  EXPECT_EQ(parse_ctx_size("18446744073709551615"), 18446744073709551615ull);
  // The last entry is one more than the largest 64-bit value accepted above, so overflow must give
  // no value instead of wrapping to 0. A leading plus is allowed, but not alone, and white space
  // is not skipped.
  for (const char* bad : {"8k", "", "+", "-1", " 1", "18446744073709551616"})
    EXPECT_EQ(parse_ctx_size(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace lumra::chat
