// Broken or hostile model output: every text function must answer, with a
// sound result, on unclosed tags, half JSON, invalid UTF-8, megabytes of
// white space and deep nesting. Sizes are large enough that a quadratic
// path would stall the test run.
#include <gtest/gtest.h>

#include <random>

#include "commands/chat/answer_cleanup.h"
#include "commands/chat/degeneration.h"
#include "commands/chat/message_classifiers.h"
#include "commands/chat/session_state.h"
#include "commands/chat/stream_redactor.h"
#include "commands/chat/tool_call_parser.h"
#include "commands/chat/tool_name_scrubber.h"
#include "commands/chat/tool_result_artifact.h"

namespace lumra::chat {
namespace {

constexpr std::size_t MB = 1 << 20;

// Keeps the low byte of each draw. The standard fixes what std::mt19937 yields for a seed, so a
// failure on these bytes can be repeated.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Feeds the text in pieces of `chunk` bytes, which must not be zero or the loop would never
// advance. end_round has to follow, since the last bytes are still held back until then; its reset
// lets the same redactor take another text.
std::string visible(StreamRedactor& r, const std::string& text, std::size_t chunk) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += chunk)
    for (auto& p : r.push(std::string_view(text).substr(at, chunk))) out += p;
  for (auto& p : r.end_round()) out += p;
  return out;
}

// Built on the first call and shared by the tests. They pick entries 0, 1 and 5 by index, so a new
// text belongs at the end.
const std::vector<std::string>& hostile_texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    t.push_back("<tool_call>a" + std::string(MB, ' ') + "b");
    t.push_back("<tool_call>{\"name\": \"x\", \"arguments\": " + std::string(MB, '['));
    t.push_back("{\"name\": " + std::string(MB, '{'));
    t.push_back(std::string(MB, '\n') + "ok");
    t.push_back(random_bytes(MB, 1));
    std::string many;
    while (many.size() < MB) many += "<tool_call>{\"name\": \"find_files\"}</tool_call>```json\n{}\n```";
    t.push_back(many);
    std::string words;
    while (words.size() < MB) words += "find_files create_note_ my_list_scopes ";
    t.push_back(words);
    t.push_back(std::string(MB, '`'));
    t.push_back(std::string(MB, '['));
    std::string refs;
    while (refs.size() < MB) refs += "ABCDEFGHIJKLMN:";
    t.push_back(refs);
    return t;
  }();
  return texts;
}

TEST(HostileInput, ToolCallParsingAnswers) {
  for (const std::string& text : hostile_texts()) {
    const auto calls = collect_tool_calls(text);
    (void)looks_like_broken_tool_call(text);
    (void)parse_tool_call_json(text);
    for (const auto& call : calls) EXPECT_TRUE(call.is_object());
  }
  // Entry 0 has a tag with no JSON behind it, entry 1 has JSON whose brackets never close, and
  // entry 5 repeats complete calls.
  EXPECT_TRUE(collect_tool_calls(hostile_texts()[0]).empty());
  EXPECT_TRUE(looks_like_broken_tool_call(hostile_texts()[1]));
  EXPECT_FALSE(collect_tool_calls(hostile_texts()[5]).empty());
}

TEST(HostileInput, RedactorAnswersAndHidesUnclosedBlocks) {
  for (const std::string& text : hostile_texts()) {
    // Pieces of 1 KiB spread a long block over many pushes; 4 MiB is longer than any entry, so the
    // whole text arrives in one push.
    for (std::size_t chunk : {std::size_t(1) << 10, MB * 4}) {
      StreamRedactor r;
      const std::string out = visible(r, text, chunk);
      EXPECT_EQ(out.find("<tool_call>"), std::string::npos);
    }
  }
  StreamRedactor r;
  // The tag opens at byte 0 and never closes, so even end_round must release nothing.
  EXPECT_EQ(visible(r, hostile_texts()[0], 4096), "");
  // White space streamed while a repeated preface is awaited.
  StreamRedactor waiting("Let me check.");
  // 1 MiB in 64-byte pieces makes 16384 pushes before the preface arrives; reading the whole
  // buffer again at each would touch about 8 GiB. Blanks and preface are both dropped, which
  // leaves only the last word.
  EXPECT_EQ(visible(waiting, std::string(MB, ' ') + "Let me check. Done", 64), "Done");
}

TEST(HostileInput, CleanUpAndDegenerationAnswer) {
  for (const std::string& text : hostile_texts()) {
    (void)strip_trailing_ack(text);
    (void)clean_stream_text(text);
    (void)sanitize_tool_result(text);
    (void)strip_repeated_ack(text, "<tool_call>");
    (void)repeated_block_start(text);
    (void)detect_round_degeneration(text, true);
    (void)degenerate_rollback_chars(text);
    (void)scrub_tool_names(text);
    (void)first_echo(text);
  }
  // One long blank run lies behind the acknowledgement and another before it; both must go along
  // with it, up to the full stop.
  EXPECT_EQ(strip_trailing_ack("Done." + std::string(MB, '\n') + "ok" + std::string(MB, ' ')), "Done.");
  EXPECT_EQ(clean_stream_text(std::string(MB, ' ')), "");
}

TEST(HostileInput, ClassifiersAndStateAnswer) {
  std::vector<SessionMessage> history;
  for (const std::string& text : hostile_texts()) {
    (void)small_talk_reply(text);
    (void)is_web_research(text);
    (void)is_ambiguous_scope(text);
    (void)web_query_from(text);
    (void)extract_json_object(text);
    (void)extract_doc_id_from_context(text);
    (void)artifact_from_result("create_document", text);
    (void)spreadsheet_rows_from_result(text);
    history.push_back({"", "assistant", text, ""});
    history.push_back({"", "user", text, ""});
  }
  const std::string state = compact_history_to_state(history);
  // The history includes random bytes, and accept refuses ill-formed UTF-8, so the state cannot
  // simply copy them into its strings.
  EXPECT_TRUE(nlohmann::json::accept(state));
  EXPECT_EQ(extract_json_object(std::string(MB, '{')), std::nullopt);
  EXPECT_EQ(web_query_from(std::string(MB, ' ')), "");
}

}  // namespace
}  // namespace lumra::chat
