/*
 * Decides what happens after a model round: the turn ends with an answer, another round is asked
 * for, or the round's tool calls are handed on to be run. judge_round walks a ladder of checks
 * over the raw text and the visible text in TurnState, and the small helpers above it measure,
 * clean or cut that text. Judge carries out the outcome by storing the answer or appending
 * messages for the next round. Some checks leave flags and lengths in TurnState that later rounds
 * read, so each round should be judged once and in order.
 */
#include "commands/chat/turn/round_outcome.h"

#include <algorithm>

#include "commands/chat/answer_cleanup.h"
#include "commands/chat/degeneration.h"
#include "commands/chat/message_classifiers.h"
#include "commands/chat/stream_redactor.h"
#include "commands/chat/turn/turn_log.h"
#include "commands/chat/turn/turn_texts.h"
#include "commands/tools/tool_table.h"
#include "common/text.h"

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;

// Raw length in bytes above which a round counts as exploded, whatever it holds.
constexpr size_t kExplodedBytes = 8000;
// Bytes outside of tool blocks; compared with >=, so 6000 still pass.
constexpr size_t kExplodedProseBytes = 6001;
// A previous round shorter than this is no base for the growth test: going from 20 to 90 bytes is
// no explosion.
constexpr size_t kGrowthBaseBytes = 100;
constexpr double kBlockShare = 0.4;
// Counted in characters, while the limits above are in bytes.
constexpr size_t kExplodedAnswerChars = 1200;

constexpr std::array<std::string_view, 10> kPatternFillers = {"where", "folder", "the", "find", "file",
                                                              "what",  "show",   "open", "look", "tell"};

// Compares exactly, so the caller lower-cases the name first.
template <size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

size_t bytes_covered(const RE2& re, std::string_view text) {
  size_t covered = 0;
  for (const auto& match : find_all(re, text)) covered += match.end - match.begin;
  return covered;
}

// A phrase anywhere in the text counts, even inside a longer answer, so the callers also require
// that no tool was called.
bool refuses(std::string_view raw_text) {
  const std::string lower = text::to_lower(raw_text);
  return std::any_of(REFUSAL_PHRASES.begin(), REFUSAL_PHRASES.end(),
                     [&](std::string_view phrase) { return text::contains(lower, phrase); });
}

// True when the round is too long, holds too much prose, or more than tripled while tool blocks
// fill over 40% of it. After a round of 200 bytes, one of 700 with 300 in blocks qualifies: 700 >
// 600 and 300/700 is about 0.43.
bool exploded(TurnState& turn, size_t length, size_t block_bytes) {
  const size_t previous = turn.previous_raw_length;
  // Stored before any return, so the next round has its base whichever test decides.
  turn.previous_raw_length = length;
  if (length > kExplodedBytes) return true;
  // block_bytes can exceed length because two patterns may cover the same bytes; the check keeps
  // the unsigned difference from wrapping round.
  if ((block_bytes > length ? 0 : length - block_bytes) >= kExplodedProseBytes) return true;
  return previous >= kGrowthBaseBytes && length > 3 * previous && length > 0 &&
         static_cast<double>(block_bytes) / static_cast<double>(length) > kBlockShare;
}

std::string cut_before(std::string text, std::string_view marker) {
  if (auto at = text.find(marker); at != std::string::npos) text.resize(at);
  return text;
}

// The prose a force-ended round shows: the text before any call or schema.
// A code block before the call is prose too.
std::string exploded_answer(std::string_view raw_text) {
  std::string text(raw_text);
  if (auto call = first_tool_call(text)) text.resize(*call);
  // Works on the text already cut at the call, so the earlier of the two marks wins.
  text = cut_before(std::move(text), "[TOOL SCHEMA");
  // Trimmed first, so that leading blanks do not use up the character limit.
  return std::string(text::first_chars(text::trim(text), kExplodedAnswerChars));
}

// Holds references to the arguments of one judge_round call and must not outlive it. Its verdict
// methods change the turn and return the judgement to pass on.
struct Judge {
  TurnState& turn;
  TurnEvents& events;
  const std::string& raw;

  // `shown` is false on paths whose stored answer was not sent to the interface in that form, such
  // as the fallback after a malformed call.
  RoundJudgement end(std::string answer, bool shown) {
    turn.answer = std::move(answer);
    turn.answer_shown = shown;
    return {RoundVerdict::EndTurn, {}};
  }

  // Quotes the raw round as the assistant's message, so the model sees the very text that the
  // correction is about.
  RoundJudgement correct(std::string_view correction) { return notice(raw, correction); }

  // Takes the assistant text separately, for cases where the raw round should not go into the
  // history as it is. The assistant message must come before the user message that replies to it.
  RoundJudgement notice(std::string_view assistant, std::string_view user) {
    turn.messages.push_back(Json{{"content", assistant}, {"role", "assistant"}});
    turn.messages.push_back(Json{{"content", user}, {"role", "user"}});
    return {RoundVerdict::NextRound, {}};
  }

  // Ends on the fallback answer, shown to the user as a delta of its own.
  std::string or_fallback(std::string answer) {
    if (!answer.empty()) return answer;
    events.delta(FALLBACK_ANSWER);
    return std::string(FALLBACK_ANSWER);
  }
};

}  // namespace

// judge_round sets the nudge flag when this holds, so a repeated claim is then accepted as the
// answer instead of being nudged forever.
bool claims_unwritten_edit(const TurnState& turn, std::string_view answer) {
  return !turn.document_written && turn.open_document_id && !turn.narrated_nudge_given &&
         (implies_doc_edit(answer) || (turn.web_tool_ran && requests_doc_edit(turn.user_message)));
}

std::string cleaned_round_text(std::string_view raw_text) {
  std::string_view before_echo = raw_text;
  // Cut first, so calls that stand inside the echoed part go with it.
  if (auto echo = first_echo(raw_text)) before_echo = raw_text.substr(0, *echo);
  return remove_tool_calls(before_echo);
}

std::string file_pattern_from(std::string_view message) {
  for (std::string_view word : text::split_white_space(message)) {
    // For "find my report", "find" is a filler, "my" is too short and "report" is returned.
    if (word.size() < 4) continue;
    if (one_of(text::to_lower(word), kPatternFillers)) continue;
    return std::string(word);
  }
  return "*";
}

// The order matters: checks on damaged output come before any parsing of calls, and corrections
// before the tool path. Several corrections apply in round 0 alone, which keeps them from
// repeating without end.
RoundJudgement judge_round(TurnState& turn, TurnEvents& events, state::ToolMetrics& metrics,
                           const std::string& raw_text) {
  Judge judge{turn, events, raw_text};
  const int round = turn.round_index();
  const size_t round_chars = text::char_count(turn.round_visible);
  const std::string& message = turn.user_message;

  // 1. Cancelled: the answer is what the user saw.
  if (turn.cancelled()) {
    // Tested first because a stream stopped midway may end in half a call, which later checks
    // would take for a model error.
    turn_log()->info("Chat turn cancelled by user after {} visible chars", round_chars);
    return judge.end(strip_trailing_ack(text::trim(turn.round_visible)), true);
  }

  // 2. A block repeated verbatim: the round is cut back to where the loop began.
  if (turn.rollback_point) {
    const size_t loop_start = *turn.rollback_point;
    turn.degeneration_kind = "repeated-block";
    // loop_start counts from the start of the turn and keep from the start of the round. With a
    // round starting at 300, a loop at 500 keeps 200 characters; a loop at 250 began in an earlier
    // round and keeps none.
    const size_t keep = loop_start > turn.chars_at_round_start ? loop_start - turn.chars_at_round_start : 0;
    turn_log()->warn(
        "Round {} repeated a block verbatim (loop began at turn char {}) — rolling this round back to {} of {} "
        "visible chars",
        round, loop_start, keep, round_chars);
    // The count is taken after trimming, so the interface drops the same trailing blanks and
    // acknowledgement as the stored answer.
    events.stream_rollback(text::char_count(strip_trailing_ack(text::trim(text::first_chars(turn.round_visible, keep)))));
    // Built from the visible text of the whole turn, since earlier rounds may have shown part of
    // the answer.
    std::string answer = strip_trailing_ack(
        text::trim(strip_repeated_ack(text::trim(text::first_chars(turn.turn_visible, loop_start)), turn.preface)));
    // The fallback is used only if nothing was visible before this round.
    if (answer.empty() && turn.chars_at_round_start == 0) answer = judge.or_fallback(std::move(answer));
    return judge.end(std::move(answer), true);
  }

  // 3. Degenerated output (doubled tokens, replayed narration).
  const auto kind = detect_round_degeneration(raw_text, turn.previous_round_replayed);
  // Overwritten only now, because the check above needs the value left by the round before.
  turn.previous_round_replayed = detect_replay_narration(raw_text);
  if (kind) {
    turn.degeneration_kind = *kind;
    const size_t keep = degenerate_rollback_chars(turn.round_visible);
    turn_log()->warn("Round {} output degenerated ({}, {} chars) — rolling back to {} clean chars and ending turn",
                     round, *kind, raw_text.size(), keep);
    // Must come before or_fallback, whose delta would otherwise be sent ahead of the cut and fall
    // under it.
    events.stream_rollback(keep);
    return judge.end(judge.or_fallback(strip_trailing_ack(text::trim(text::first_chars(turn.round_visible, keep)))), true);
  }

  // 4. Measures.
  const bool echo = first_echo(raw_text).has_value();
  const size_t block_bytes = bytes_covered(tool_tag_re(), raw_text) + bytes_covered(tool_block_re(), raw_text);
  // exploded stands on the left so that it runs, and records the length, even when there is an
  // echo.
  const bool echo_or_exploded = exploded(turn, raw_text.size(), block_bytes) || echo;
  const bool refusal = refuses(raw_text);
  std::vector<ToolCall> calls = collect_tool_calls(raw_text);
  if (!turn.custom_prompt && calls.size() >= 2) {
    turn_log()->warn("Model emitted {} tool calls in one response — taking only the first", calls.size());
    // The checks below then see just the first call; a turn with a custom prompt keeps them all.
    calls.resize(1);
  }
  const bool casual = is_casual_message(message);

  // 5. A broken call: corrected, up to the round limit.
  if (!turn.custom_prompt && calls.empty() && looks_like_broken_tool_call(raw_text)) {
    // Relaxed order is enough for a counter that guards no other data.
    metrics.tool_calls_malformed.fetch_add(1, std::memory_order_relaxed);
    events.tool_blocked("unknown", MALFORMED_CALL_REASON);
    // With a limit of 3, malformed calls in rounds 0 to 2 are corrected and one in round 3 ends
    // the turn.
    if (round >= turn.round_limit) {
      turn_log()->warn("Round {} wrote a malformed tool call again — round limit reached, ending turn", round);
      std::string answer(text::trim(cleaned_round_text(raw_text)));
      return judge.end(answer.empty() ? std::string(FALLBACK_ANSWER) : answer, false);
    }
    return judge.correct(CORRECTION_MALFORMED_TOOL_CALL);
  }

  // 6. Refusing file access on a task.
  if (calls.empty() && refusal && round == 0 && !casual) {
    return judge.correct(fill_placeholders(CORRECTION_FILESYSTEM_ACCESS,
                                           {turn.home_dir, turn.home_dir, file_pattern_from(message)}));
  }

  // 7. Small talk answered with a probe tool or a refusal.
  if (casual) {
    // The test for empty is needed because all_of is true for an empty list.
    const bool all_probes =
        !calls.empty() && std::all_of(calls.begin(), calls.end(), [](const ToolCall& c) { return is_casual_probe(c); });
    if (all_probes) {
      // The first round gets a correction; if a later one still probes, the call is dropped and
      // its remaining text becomes the answer.
      if (round > 0) {
        turn_log()->warn("Casual message — suppressing persistent spurious tool call");
        std::string answer(text::trim(cleaned_round_text(raw_text)));
        return judge.end(answer.empty() ? std::string(CASUAL_FALLBACK) : answer, false);
      }
      turn_log()->info("Casual message — correcting spurious tool call");
      return judge.correct(CORRECTION_CASUAL_NO_TOOL);
    }
    if (calls.empty() && refusal && round == 0) {
      turn_log()->info("Casual message — correcting refusal");
      return judge.correct(CORRECTION_CASUAL_REFUSAL);
    }
  }

  // 8. Current events answered without the web.
  if (round == 0 && is_web_research(message) &&
      std::none_of(calls.begin(), calls.end(),
                   [](const ToolCall& c) { return tools::tool_in_family(tool_call_name(c), tools::ToolFamily::web); })) {
    // none_of is also true for an empty list, so an answer from memory without any call is sent
    // back too.
    turn_log()->info("Web-research message — correcting non-web tool routing");
    return judge.correct(fill_placeholders(CORRECTION_WEB_RESEARCH, {web_query_from(message)}));
  }

  // 9. An ambiguous request answered by guessing a local lookup.
  if (round == 0 && is_ambiguous_scope(message) &&
      std::any_of(calls.begin(), calls.end(),
                  [](const ToolCall& c) {
                    return tools::tool_in_family(tool_call_name(c), tools::ToolFamily::local_lookup);
                  })) {
    // any_of is false for an empty list, so a reply without a call, such as a question back to the
    // user, passes.
    turn_log()->info("Ambiguous scope — forcing ranked-tool clarification");
    return judge.correct(CORRECTION_AMBIGUOUS_SCOPE);
  }

  // 10. The model repeated a tool result instead of answering.
  if (calls.empty() && round > 0 && !turn.echo_notice_given) {
    const size_t marker = raw_text.find(TOOL_RESULT_MARKER);
    // Holds only if the tool-result marker is itself the first echo; an echo of another kind
    // before it leaves the round to the checks below.
    if (marker != std::string::npos && first_echo(raw_text) == marker) {
      turn.echo_notice_given = true;
      const std::string_view before = text::trim(std::string_view(raw_text).substr(0, marker));
      // Only the text before the marker goes into the history, so the repeated result is not
      // stored a second time. The placeholder avoids an empty assistant message.
      return judge.notice(before.empty() ? ECHO_PLACEHOLDER : before, ECHO_NOTICE);
    }
  }

  // 11. A plain answer, unless it claims an edit of the open document that
  // never happened.
  if (calls.empty()) {
    std::string answer = cleaned_round_text(raw_text);
    if (!turn.preface.empty()) answer = strip_repeated_ack(answer, turn.preface);
    answer = std::string(text::trim(answer));
    if (claims_unwritten_edit(turn, answer)) {
      turn.narrated_nudge_given = true;
      turn_log()->info("Model narrated a document edit without calling a tool (round {}) — nudging it to actually edit",
                       round);
      // The cleaned answer is quoted instead of the raw text, without echoes or a repeated
      // preface.
      return judge.notice(answer, CORRECTION_NARRATED_EDIT);
    }
    return judge.end(std::move(answer), true);
  }

  // 12. A call inside a flood of text is not run.
  if (echo_or_exploded) {
    // Rounds without calls have returned by now, so a long plain answer is not cut here.
    turn_log()->warn("Model output exploded ({} chars) on round {} — force-ending tool loop", raw_text.size(), round);
    // The user learns that the call was not run, or a long note or
    // document would vanish without a word.
    for (const ToolCall& c : calls) events.tool_blocked(tool_call_name(c), echo ? ECHOED_CALL_REASON : OVERSIZED_CALL_REASON);
    return judge.end(exploded_answer(raw_text), false);
  }

  // 13. The tool path.
  return {RoundVerdict::RunTools, std::move(calls)};
}

}  // namespace lumra::chat::turn
