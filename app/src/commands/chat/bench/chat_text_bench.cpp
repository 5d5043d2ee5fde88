// Speed of the text functions on the streaming path: redaction and
// tool-call parsing per kilobyte of model text, the worst case of white
// space inside an unclosed tool tag, and the repeated-block check that runs
// after every released piece.
#include <benchmark/benchmark.h>

#include <string>

#include "commands/chat/degeneration.h"
#include "commands/chat/stream_redactor.h"
#include "commands/chat/tool_call_parser.h"

namespace {

using namespace lumra::chat;

std::string model_text(std::size_t bytes) {
  const std::string paragraph =
      "Here is what I found in the quarterly report: revenue grew by twelve percent, costs "
      "fell slightly, and the caf\xC3\xA9 project is on track. I will use find_files next.\n\n";
  std::string text;
  while (text.size() + paragraph.size() < bytes) text += paragraph;
  text += "<tool_call>\n{\"name\": \"find_files\", \"arguments\": {\"query\": \"report\"}}";
  return text;
}

void BM_RedactPerKilobyte(benchmark::State& state) {
  const std::string text = model_text(static_cast<std::size_t>(state.range(0)) * 1024);
  for (auto _ : state) {
    StreamRedactor redactor;
    std::size_t shown = 0;
    // Deltas of about one token.
    for (std::size_t at = 0; at < text.size(); at += 4)
      for (const auto& piece : redactor.push(std::string_view(text).substr(at, 4))) shown += piece.size();
    for (const auto& piece : redactor.end_round()) shown += piece.size();
    benchmark::DoNotOptimize(shown);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RedactPerKilobyte)->Arg(1)->Arg(32);

void BM_CollectToolCallsPerKilobyte(benchmark::State& state) {
  const std::string text = model_text(static_cast<std::size_t>(state.range(0)) * 1024);
  for (auto _ : state) {
    auto calls = collect_tool_calls(text);
    benchmark::DoNotOptimize(calls);
    benchmark::DoNotOptimize(looks_like_broken_tool_call(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CollectToolCallsPerKilobyte)->Arg(1)->Arg(32);

// 100 KB of white space inside a tool tag that never closes.
const std::string& unclosed_white_space() {
  static const std::string text = "<tool_call>a" + std::string(100 * 1024, ' ') + "b";
  return text;
}

void BM_WorstCaseParseUnclosedTag(benchmark::State& state) {
  for (auto _ : state) {
    auto calls = collect_tool_calls(unclosed_white_space());
    benchmark::DoNotOptimize(calls);
    benchmark::DoNotOptimize(looks_like_broken_tool_call(unclosed_white_space()));
  }
}
BENCHMARK(BM_WorstCaseParseUnclosedTag)->Unit(benchmark::kMillisecond);

void BM_WorstCaseRedactUnclosedTag(benchmark::State& state) {
  const std::string& text = unclosed_white_space();
  for (auto _ : state) {
    StreamRedactor redactor;
    for (std::size_t at = 0; at < text.size(); at += 4)
      benchmark::DoNotOptimize(redactor.push(std::string_view(text).substr(at, 4)));
    benchmark::DoNotOptimize(redactor.end_round());
  }
}
BENCHMARK(BM_WorstCaseRedactUnclosedTag)->Unit(benchmark::kMillisecond);

// One call at the length of a long turn (8192 tokens, about 32 KB).
void BM_RepeatedBlockStartPerPiece(benchmark::State& state) {
  const std::string text = model_text(32 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(repeated_block_start(text));
}
BENCHMARK(BM_RepeatedBlockStartPerPiece)->Unit(benchmark::kMicrosecond);

// The on-delta path of a whole long turn: 8192 one-token deltas through the
// redactor, each released piece followed by the repeated-block check over
// the turn's visible text so far. `per_delta` is the mean cost of a delta.
void BM_TurnPipelinePerDelta(benchmark::State& state) {
  constexpr std::size_t DELTAS = 8192;
  const std::string text = model_text(DELTAS * 4 + 200);
  for (auto _ : state) {
    StreamRedactor redactor;
    std::string turn;
    for (std::size_t d = 0; d < DELTAS; ++d) {
      for (const auto& piece : redactor.push(std::string_view(text).substr(d * 4, 4))) {
        turn += piece;
        benchmark::DoNotOptimize(repeated_block_start(turn));
      }
    }
    benchmark::DoNotOptimize(redactor.end_round());
  }
  state.counters["per_delta"] = benchmark::Counter(
      static_cast<double>(DELTAS), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TurnPipelinePerDelta)->Unit(benchmark::kMillisecond);

// The same path as the turn runs it: the shown view taken after each delta
// and the repeated-block watch following the settled text. Arg: deltas.
void BM_TurnPipelineWatchedPerDelta(benchmark::State& state) {
  const auto deltas = static_cast<std::size_t>(state.range(0));
  const std::string text = model_text(deltas * 4 + 200);
  for (auto _ : state) {
    StreamRedactor redactor;
    RepeatedBlockWatch watch;
    std::string turn;
    for (std::size_t d = 0; d < deltas; ++d) {
      for (const auto& piece : redactor.push(std::string_view(text).substr(d * 4, 4))) {
        turn += piece;
        benchmark::DoNotOptimize(watch.check(turn));
      }
      benchmark::DoNotOptimize(redactor.take_shown());
    }
    benchmark::DoNotOptimize(redactor.end_round());
  }
  state.counters["per_delta"] = benchmark::Counter(
      static_cast<double>(deltas), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TurnPipelineWatchedPerDelta)->Arg(1024)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
