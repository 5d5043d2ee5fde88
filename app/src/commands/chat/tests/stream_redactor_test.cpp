/*
 * Pins what a user may see of a model's streamed answer: tool calls, fenced call blocks, echoed
 * system markers, bare tool names, a repeated preface and a closing acknowledgement are taken out
 * while the text arrives in arbitrary pieces. A round is a series of push calls closed by
 * end_round; run and run_shown drive one round and gather what comes out. The settled pieces lag
 * behind the input, while take_shown gives an earlier view that settle_shown afterwards reconciles
 * with them. Beside fixed examples, the tests cut the same text in many ways and require the same
 * result as pushing it whole.
 */
#include "commands/chat/stream_redactor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "common/text.h"

namespace lumra::chat {
namespace {

// Pieces from push and from end_round are kept apart so that a test can check when text was
// released as well as what it says.
struct Outcome {
  std::vector<std::string> pushed;  // pieces released by push, in order
  std::vector<std::string> ended;   // pieces released by end_round
  std::string visible() const {
    std::string all;
    for (const auto& p : pushed) all += p;
    for (const auto& p : ended) all += p;
    return all;
  }
};

// Plays exactly one round: the deltas in order, then a single end_round, which lets out text still
// held back. Leaving that call out would lose the end of the answer.
Outcome run(const std::vector<std::string>& deltas, std::optional<std::string> prefix = std::nullopt) {
  StreamRedactor redactor(std::move(prefix));
  Outcome r;
  for (const auto& d : deltas)
    for (auto& piece : redactor.push(d)) r.pushed.push_back(std::move(piece));
  r.ended = redactor.end_round();
  return r;
}

// Pushes the whole text as a single delta with no preface. The cut tests take this as the
// reference result.
std::string visible_of(const std::string& text) { return run({text}).visible(); }

TEST(StreamRedactor, ToolBlockIsNeverShown) {
  // The 11 visible bytes are too few to get past the hold-back, so push releases nothing and the
  // sentence arrives as one piece at the end.
  Outcome r = run({"Here it is.", "<tool_call>", "{\"name\": \"find_files\"}", "</tool_call>"});
  EXPECT_TRUE(r.pushed.empty());
  ASSERT_EQ(r.ended.size(), 1u);
  EXPECT_EQ(r.ended[0], "Here it is.");
}

TEST(StreamRedactor, PartialOpenerWaitsForTheNextDelta) {
  StreamRedactor opened;
  // Seventy characters are more than the 64 that may be held, so push has a chance to release text
  // while "<tool" is still undecided.
  std::string long_intro(70, 'a');
  auto first = opened.push(long_intro + "<tool");
  std::string released;
  for (auto& p : first) released += p;
  EXPECT_EQ(released.find('<'), std::string::npos);
  // The second delta completes the opener, and from there on nothing but the hidden block follows,
  // so push has nothing to give.
  EXPECT_TRUE(opened.push("_call>{\"name\": \"x\"}").empty());
  std::string all = released;
  for (auto& p : opened.end_round()) all += p;
  EXPECT_EQ(all, long_intro);

  // Here the next delta turns "<tool" into "<toolbox>", so the characters that were held must come
  // out unchanged.
  EXPECT_EQ(run({long_intro + "<tool", "box> ok"}).visible(), long_intro + "<toolbox> ok");
}

TEST(StreamRedactor, EchoMarkerEndsTheVisibleOutputOfTheRound) {
  // Markers match without regard to case, and a marker needs no fixed ending: "[tool schema v2]"
  // counts too.
  for (const char* marker : {"[SYSTEM: Tool execution results]", "[system: tool execution results]",
                             "[Tool Result: find_files]", "[tool schema v2]"}) {
    SCOPED_TRACE(marker);
    StreamRedactor redactor;
    std::string all;
    for (auto& p : redactor.push(std::string("Summary first. ") + marker + " then more")) all += p;
    for (auto& p : redactor.push(" and later text")) all += p;
    for (auto& p : redactor.end_round()) all += p;
    EXPECT_EQ(all, "Summary first. ");
    // Nothing more in this round, even after the round's end.
    EXPECT_TRUE(redactor.push("anything").empty());
  }
}

TEST(StreamRedactor, FencedJsonBlockIsHiddenAndClosesOnlyAtLineStart) {
  // The body holds three backticks in the middle of a line. Were they taken as the closing fence,
  // the rest of the JSON would become visible. The line breaks on both sides of the block stay,
  // hence the empty line in the result.
  const std::string text =
      "Before.\n```json\n{\"name\": \"create_note\", \"arguments\": {\"body\": \"a ``` b\"}}\n```\nAfter.";
  EXPECT_EQ(visible_of(text), "Before.\n\nAfter.");
  // A fence followed by another word is ordinary text.
  EXPECT_EQ(visible_of("See ```python\nprint(1)\n``` here"), "See ```python\nprint(1)\n``` here");
}

TEST(StreamRedactor, BareToolNamesAreScrubbed) {
  // One of the two spaces around a removed name goes with it. A letter, digit or underscore
  // touching the name protects it, as in "my_find_files" and "find_files2". In the last check the
  // backticks and the space before the full stop go too, giving "Call.".
  EXPECT_EQ(visible_of("I will use Find_Files (the search) now."), "I will use (the search) now.");
  EXPECT_EQ(visible_of("Keep my_find_files and find_files2."), "Keep my_find_files and find_files2.");
  EXPECT_EQ(visible_of("Call `ask_user`."), "Call.");
}

TEST(StreamRedactor, RepeatedPrefaceIsDropped) {
  // The preface is recognised although it is spread over two deltas, and the space after it goes
  // as well.
  Outcome r = run({"Let me ", "check.", " Here are the results"}, "Let me check.");
  EXPECT_EQ(r.visible(), "Here are the results");
  // The preface is dropped each time it repeats at the start of the round, here twice.
  EXPECT_EQ(run({"Let me check.", " Let me check.", " Found it."}, "Let me check.").visible(),
            "Found it.");
  // The text agrees with the preface up to "Let me " and then differs, so the part held during the
  // comparison must be given back in full.
  EXPECT_EQ(run({"Let me think again."}, "Let me check.").visible(), "Let me think again.");
  EXPECT_EQ(run({"Done"}, std::string()).visible(), "Done");
}

TEST(StreamRedactor, ShortAnswersAppearOnlyAtTheEnd) {
  const std::string sixty_four(64, 'x');
  // Exactly 64 bytes is the edge case: nothing is released before the end. With 100 bytes some
  // text must already come from push.
  Outcome r = run({sixty_four});
  EXPECT_TRUE(r.pushed.empty());
  EXPECT_EQ(r.visible(), sixty_four);

  Outcome longer = run({std::string(100, 'y')});
  ASSERT_FALSE(longer.pushed.empty());
  EXPECT_EQ(longer.visible(), std::string(100, 'y'));
}

TEST(StreamRedactor, TrailingAcknowledgementIsStrippedAtTheEnd) {
  // The space before the acknowledgement goes along with it, so the answer ends at its full stop.
  EXPECT_EQ(visible_of("Here is the summary. Sure!"), "Here is the summary.");
  EXPECT_EQ(visible_of("   \n  Leading white space goes."), "Leading white space goes.");
}

TEST(StreamRedactor, UnterminatedBlocksAndHeldTailsAreDiscarded) {
  EXPECT_EQ(visible_of("Working.<tool_call>{\"name\": \"find_files\", \"arguments\": {"), "Working.");
  EXPECT_EQ(visible_of("Working.```tool\n{\"action\": \"x\"}"), "Working.");
  // "[Sys" could still grow into a marker when the round ends, so it is thrown away and not
  // flushed. The space before it was already plain text and stays.
  EXPECT_EQ(visible_of("Trailing [Sys"), "Trailing ");
}

TEST(StreamRedactor, EchoMarkerInsideAToolBlockDoesNotRevealTheBlock) {
  // A marker within the block must not end the round, which would lose " after". It must not cause
  // the block to be shown up to the marker either.
  const std::string text = "Intro.<tool_call>{\"name\": \"x\", \"q\": \"[System: hi]\"}</tool_call> after";
  EXPECT_EQ(visible_of(text), "Intro. after");
}

TEST(StreamRedactor, EndRoundResetsForANewRound) {
  StreamRedactor redactor("Prefix.");
  // The round ends inside an open block. If that state survived, the next round would be hidden as
  // well. The preface applies to the first round only: in the second, "Prefix." is shown like
  // other text.
  redactor.push("<tool_call>{");
  redactor.end_round();
  std::string all;
  for (auto& p : redactor.push("Prefix. Visible again")) all += p;
  for (auto& p : redactor.end_round()) all += p;
  EXPECT_EQ(all, "Prefix. Visible again");
}

TEST(FirstEcho, FindsTheEarliestMarkerAtItsBytePosition) {
  EXPECT_EQ(first_echo("plain text"), std::nullopt);
  // With two markers present the earlier one counts, whichever kind it is: "ab " takes three
  // bytes, so the answer is 3.
  EXPECT_EQ(first_echo("ab [tool result: x] [system: y]"), 3u);
  EXPECT_EQ(first_echo("[SYSTEM:"), 0u);
  // Characters whose lower case is longer must not shift the position.
  const std::string text = "\xC4\xB0\xC4\xB0 [System: z]";  // two U+0130
  // Two characters of two bytes each and a space put the marker at byte 5. In lower case each
  // U+0130 becomes three bytes, so a search that reported positions in lowered text would say 7.
  EXPECT_EQ(first_echo(text), 5u);
}

// Texts that exercise every rule; the visible output must be the same
// however the stream is cut.
const std::vector<std::string>& corpus() {
  // The order matters: PiecesArePinnedForAMixedRound refers to entries 0, 1 and 6 by index, so add
  // new texts at the end. The near-markers "<tool_cal" and "[Tool Res" stop short on purpose and
  // must stay visible.
  static const std::vector<std::string> texts = {
      "Here it is.<tool_call>{\"name\": \"find_files\"}</tool_call> Then we continue with more "
      "prose so that the hold-back releases pieces before the end of the round. Sure!",
      "I will use find_files and then `ask_user` ( list_scopes ) to see. Then create_note, "
      "edit_document. And the end of a long enough answer for cuts.\nOn it",
      "Intro paragraph that is long enough to be released in several pieces by the hold back.\n"
      "```json\n{\"name\": \"create_note\"}\n```\nAfter the block, text goes on. [System: echo] "
      "SECRET",
      "caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 \xF0\x9F\x98\x80 emoji and <tool_cal text and "
      "[Tool Res not markers; unicode\xE2\x80\x83space and more words to pass sixty four bytes.",
      "Multiple <tool_call>{\"a\":1}</tool_call> blocks <tool_call>{\"b\":2}</tool_call> and "
      "```tool\n{\"action\": \"x\"}\n``` in one long round of text that keeps going on and on.",
      "   \n\t  Leading white space is dropped, and the answer ends with a separate line.\nOkay.",
      "A name at the very end: find_files",
      "Stray bytes \xFF\xFE inside and a cut char \xE2\x82 then text long enough to be released.",
  };
  return texts;
}

// Splits the text at the given byte offsets, giving one piece more than there are points: "abcd"
// at {1, 3} becomes "a", "bc", "d". Points must ascend and not exceed the size, since p - prev
// would wrap otherwise. Offset 0 or the full size gives an empty piece, which the single-cut loops
// use to cover empty deltas.
std::vector<std::string> cut(const std::string& text, const std::vector<std::size_t>& points) {
  std::vector<std::string> out;
  std::size_t prev = 0;
  for (std::size_t p : points) {
    out.push_back(text.substr(prev, p - prev));
    prev = p;
  }
  out.push_back(text.substr(prev));
  return out;
}

TEST(StreamRedactor, VisibleOutputDoesNotDependOnWhereTheStreamIsCut) {
  for (const std::string& text : corpus()) {
    SCOPED_TRACE(text);
    // This compares the redactor with itself, so it proves consistency and not correctness; the
    // expected wording is pinned in the tests with literal results.
    const std::string whole = visible_of(text);
    for (std::size_t at = 0; at <= text.size(); ++at)
      ASSERT_EQ(run(cut(text, {at})).visible(), whole) << "cut at " << at;
    // Cuts between all bytes also split multi-byte characters, so the redactor has to join their
    // halves again.
    std::vector<std::size_t> every;
    for (std::size_t at = 1; at < text.size(); ++at) every.push_back(at);
    ASSERT_EQ(run(cut(text, every)).visible(), whole) << "byte by byte";
    // The fixed seed makes std::mt19937 produce the same numbers on every platform, so a failing
    // trial number can be reproduced. About one offset in five becomes a cut.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<std::size_t> points;
      for (std::size_t at = 1; at < text.size(); ++at)
        if (rng() % 5 == 0) points.push_back(at);
      ASSERT_EQ(run(cut(text, points)).visible(), whole) << "trial " << trial;
    }
  }
}

// Inputs the fuzz target found, read from its corpus: the first byte seeds
// its cut points and the second chooses a repeat prefix, so each is checked
// here the way the target checks it, and under every single cut besides.
TEST(StreamRedactor, FuzzFindingsAreCutIndependent) {
  for (const char* name : {"backticks_ask_user_broken_utf8"}) {
    SCOPED_TRACE(name);
    // Binary mode keeps the bytes as stored, with no line-ending translation. A file that cannot
    // be opened reads as empty and is caught by the size check below.
    std::ifstream in(std::filesystem::path(LUMRA_CHAT_FUZZ_CORPUS_DIR) / name, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(input.size(), 2u);
    // The cast keeps bytes above 127 from becoming negative. The product is unsigned and wraps by
    // definition, so the cuts are the same wherever the test runs.
    unsigned cut_state = static_cast<unsigned char>(input[0]) * 2654435761u + 1;
    const std::string text = input.substr(2);
    const std::string_view trimmed = text::trim_start(text);
    // An odd second byte selects a preface: up to the first quarter of the text after its leading
    // white space, shortened to a character boundary. For 40 trimmed bytes it is at most 10 bytes
    // long. Taking it from the text itself makes sure the repeat rule comes into play.
    const std::optional<std::string> prefix =
        (input[1] & 1) ? std::optional<std::string>(
                             trimmed.substr(0, text::char_boundary_at_or_before(trimmed, trimmed.size() / 4)))
                       : std::nullopt;
    const std::string whole = run({text}, prefix).visible();
    std::vector<std::size_t> points;
    // Each step moves forward by 1 to 12 bytes, so the points ascend strictly and stay below the
    // size, as cut requires.
    for (std::size_t at = 0;;) {
      cut_state = cut_state * 1103515245u + 12345u;
      at += 1 + (cut_state >> 16) % 12;
      if (at >= text.size()) break;
      points.push_back(at);
    }
    EXPECT_EQ(run(cut(text, points), prefix).visible(), whole) << "the target's cuts";
    // Both variants are tried for each cut, and each is compared with its own uncut run, because
    // the preface changes the visible text.
    for (std::size_t at = 0; at <= text.size(); ++at)
      for (const auto& p : {prefix, std::optional<std::string>()})
        ASSERT_EQ(run(cut(text, {at}), p).visible(), run({text}, p).visible()) << "cut at " << at;
  }
}

TEST(StreamRedactor, HiddenTextNeverLeaksUnderRandomCuts) {
  const std::string text =
      "Visible start of the answer, long enough to be cut into pieces by the stream. "
      "<tool_call>{\"name\": \"find_files\", \"q\": \"SECRET1\"}</tool_call> middle text "
      "```tool\n{\"action\": \"SECRET2\"}\n``` more visible text here [Tool Result: SECRET3] tail";
  std::mt19937 rng(11);
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<std::size_t> points;
    for (std::size_t at = 1; at < text.size(); ++at)
      if (rng() % 7 == 0) points.push_back(at);
    const Outcome r = run(cut(text, points));
    for (const auto& piece : r.pushed) EXPECT_FALSE(piece.empty());
    const std::string v = r.visible();
    // "SECRET" covers all three numbered secrets, and "tail" stands after the echo marker, where
    // output must have stopped. The text has no ordinary code fence, so backticks in the output
    // would mean a leak.
    for (const char* secret : {"SECRET", "tool_call", "```", "Tool Result", "tail"})
      ASSERT_EQ(v.find(secret), std::string::npos) << secret << " in " << v;
  }
}

TEST(StreamRedactor, PiecesArePinnedForAMixedRound) {
  // These literals catch a change that alters the output in the same way for every cut, which the
  // comparison tests cannot notice.
  EXPECT_EQ(visible_of(corpus()[0]),
            "Here it is. Then we continue with more prose so that the hold-back releases pieces "
            "before the end of the round.");
  EXPECT_EQ(visible_of(corpus()[1]),
            "I will use and then () to see. Then,. And the end of a long enough answer for cuts.");
  // With nothing after the removed name the space before it stays, unlike "Call `ask_user`.",
  // where punctuation follows.
  EXPECT_EQ(visible_of(corpus()[6]), "A name at the very end: ");
}

}  // namespace
}  // namespace lumra::chat

namespace lumra::chat {
namespace {

// Random rounds built from the pieces the rules care about.
TEST(StreamRedactor, RandomRoundsAreCutIndependent) {
  // The tokens include halves such as "<tool", "my_" and "[System:", so random joins yield
  // complete markers, near misses and names protected by their neighbours.
  const std::vector<std::string> vocabulary = {
      "find_files", "ASK_USER", "list_scopes", "my_", "word", " ", "  ", "`", "``", "(", ")", ".", ",",
      "\n", "<tool_call>", "</tool_call>", "<tool", "```json", "```tool", "```", "[System:", "[tool res",
      "ok", "Sure!", "caf\xC3\xA9", "\xE2\x80\x83", "\xF0\x9F\x98\x80", "{\"name\": \"x\"}", "Let me check."};
  std::mt19937 rng(2024);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Gives 5 to 64 tokens, enough for both rounds that stay within the hold-back and rounds that
    // go past it.
    const int tokens = 5 + static_cast<int>(rng() % 60);
    for (int t = 0; t < tokens; ++t) text += vocabulary[rng() % vocabulary.size()];
    const std::optional<std::string> prefix =
        rng() % 3 == 0 ? std::optional<std::string>("Let me check.") : std::nullopt;
    const std::string whole = run({text}, prefix).visible();
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<std::size_t> points;
      // The spacing runs from 1 to 9. With 1 every offset is a cut, so some trials go byte by
      // byte.
      const unsigned spacing = 1 + rng() % 9;
      for (std::size_t at = 1; at < text.size(); ++at)
        if (rng() % spacing == 0) points.push_back(at);
      ASSERT_EQ(run(cut(text, points), prefix).visible(), whole) << text;
    }
  }
}

}  // namespace
}  // namespace lumra::chat

namespace lumra::chat {
namespace {

// Both views come from the same round. The shown text may run ahead of the settled text, so the
// two can differ until the ending is applied.
struct Shown {
  std::string shown;    // the shown view of the round, in order
  std::string settled;  // the settled pieces joined
};

Shown run_shown(const std::vector<std::string>& deltas, std::optional<std::string> prefix = std::nullopt) {
  StreamRedactor redactor(std::move(prefix));
  Shown r;
  for (const auto& d : deltas) {
    for (auto& piece : redactor.push(d)) r.settled += piece;
    // take_shown hands out only what is new since the last call, so it is called after each push
    // and once more after end_round, and the results are joined.
    r.shown += redactor.take_shown();
  }
  for (auto& piece : redactor.end_round()) r.settled += piece;
  r.shown += redactor.take_shown();
  return r;
}

// What the interface shows after the round's ending: the first kept
// characters of what it was sent, then the tail.
std::string after_ending(const std::string& shown, const ShownEnding& ending) {
  std::string out = shown;
  // The count is in characters, not bytes, and an empty value means that nothing is taken back.
  if (ending.keep_chars) out = std::string(text::first_chars(shown, *ending.keep_chars));
  return out + ending.tail;
}

TEST(StreamRedactorShown, TextIsShownWithoutWaitingForTheHoldBack) {
  StreamRedactor redactor;
  EXPECT_TRUE(redactor.push("Hello").empty());
  EXPECT_EQ(redactor.take_shown(), "Hello");
  redactor.push(" there <tool");
  // The opener may still form; the space waits for what follows it (a
  // scrubbed name would take it).
  EXPECT_EQ(redactor.take_shown(), " there");
  redactor.push("_call>{\"name\": \"x\"}</tool_call> and on");
  // One space was held from before the block and another follows it, which explains the two
  // spaces.
  EXPECT_EQ(redactor.take_shown(), "  and on");
}

TEST(StreamRedactorShown, ATrailingAcknowledgementShownIsRolledBackToTheSettledText) {
  const Shown r = run_shown({"Here is the summary.", " Sure", "!"});
  EXPECT_EQ(r.settled, "Here is the summary.");
  EXPECT_EQ(r.shown, "Here is the summary. Sure!");
  const ShownEnding ending = settle_shown(r.shown, r.settled);
  // The settled text is 20 characters long and all of them were shown, so the interface keeps 20
  // and drops the six of " Sure!".
  EXPECT_EQ(ending.keep_chars, std::optional<std::size_t>(20));
  EXPECT_EQ(ending.tail, "");
  EXPECT_EQ(after_ending(r.shown, ending), "Here is the summary.");
  // Nothing to take back: only the rest is added.
  const ShownEnding plain = settle_shown("Here is", "Here is all.");
  // No count is given when the shown text is wholly a prefix of the settled one, so the interface
  // only has to append.
  EXPECT_EQ(plain.keep_chars, std::nullopt);
  EXPECT_EQ(plain.tail, " all.");
  // The cut falls on a whole character both texts share.
  const ShownEnding wide = settle_shown("caf\xC3\xA9!", "caf\xC3\xA8");
  // é and è share their first byte, so the common part is four bytes. Cutting there would split a
  // character; the count goes back to the three of "caf".
  EXPECT_EQ(wide.keep_chars, std::optional<std::size_t>(3));
  EXPECT_EQ(wide.tail, "\xC3\xA8");
}

// However the stream is cut, the shown view never holds a marker, a hidden
// block or an echo, and after its ending it is exactly the settled text.
TEST(StreamRedactorShown, MarkersSplitAtEveryByteAreNeverShown) {
  std::vector<std::string> texts = corpus();
  texts.push_back("Visible start. <tool_call>{\"name\": \"find_files\", \"q\": \"SECRET1\"}</tool_call> middle "
                  "```tool\n{\"action\": \"SECRET2\"}\n``` more ```json\n{\"SECRET3\": 1}\n``` text "
                  "[Tool Result: SECRET4] tail");
  texts.push_back("Answer.\nOkay. [TOOL SCHEMA SECRET5]");
  texts.push_back("Short. [system: SECRET6]");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // A failed ASSERT leaves only this lambda, not the test, so the loops below go on and may
    // report further cuts. The lambda must return void for ASSERT to compile.
    auto check = [&](const std::vector<std::string>& deltas) {
      const Shown r = run_shown(deltas);
      // The markers are spelled far enough to miss the corpus text's harmless "<tool_cal" and
      // "[Tool Res", which are rightly shown.
      for (const char* secret : {"SECRET", "<tool_call", "</tool_call", "```tool", "```json", "[Tool Result",
                                 "[TOOL SCHEMA", "[system:", "[System:"})
        ASSERT_EQ(r.shown.find(secret), std::string::npos) << secret << " in " << r.shown;
      ASSERT_EQ(after_ending(r.shown, settle_shown(r.shown, r.settled)), r.settled);
      // Reading the shown view between pushes must not disturb the settled pieces, so they are
      // compared with a run that never calls take_shown.
      ASSERT_EQ(r.settled, run(deltas).visible());
    };
    for (std::size_t at = 0; at <= text.size(); ++at) check(cut(text, {at}));
    std::vector<std::size_t> every;
    for (std::size_t at = 1; at < text.size(); ++at) every.push_back(at);
    check(cut(text, every));
  }
}

TEST(StreamRedactorShown, RandomRoundsSettleToTheSameText) {
  const std::vector<std::string> vocabulary = {
      "find_files", "ASK_USER", "my_", "word", " ", "`", "(", ")", ".", "\n", "<tool_call>", "</tool_call>",
      "<tool", "```json", "```tool", "```", "[System:", "[tool res", "ok", "Sure!", "\xF0\x9F\x98\x80", "Let me check."};
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int tokens = 5 + static_cast<int>(rng() % 50);
    for (int t = 0; t < tokens; ++t) text += vocabulary[rng() % vocabulary.size()];
    const std::optional<std::string> prefix =
        rng() % 3 == 0 ? std::optional<std::string>("Let me check.") : std::nullopt;
    std::vector<std::size_t> points;
    for (std::size_t at = 1; at < text.size(); ++at)
      if (rng() % 3 == 0) points.push_back(at);
    const Shown r = run_shown(cut(text, points), prefix);
    // Applying the ending to what was shown must give the settled text exactly, whether or not
    // something had to be taken back.
    ASSERT_EQ(after_ending(r.shown, settle_shown(r.shown, r.settled)), r.settled) << text;
    ASSERT_EQ(r.settled, run(cut(text, points), prefix).visible()) << text;
  }
}

}  // namespace
}  // namespace lumra::chat
