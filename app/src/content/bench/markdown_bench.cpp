// Markdown conversion speed per megabyte of typical model output.
#include <benchmark/benchmark.h>

#include <string>

#include "content/lexical.h"
#include "content/markdown.h"

namespace {

// Adds whole blocks only, so the text never ends inside a table or code fence and may be longer
// than `bytes` by less than one block.
std::string sample_markdown(std::size_t bytes) {
  const std::string block =
      "## Findings\n\nThe **survey** covered *twelve* regions; see [the report](https://example.com/r).\n\n"
      "- first point with `code`\n- second point ~~dropped~~\n\n"
      "| Region | Count |\n|---|---|\n| North | 12 |\n| South | 7 |\n\n"
      "```\nlet x = 1;\n```\n\n> A quoted remark.\n\n";
  std::string out;
  while (out.size() < bytes) out += block;
  return out;
}

void BM_MarkdownPerMegabyte(benchmark::State& state) {
  // Built before the loop so that only the conversion is timed.
  const std::string input = sample_markdown(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(lumra::content::normalize_doc_content(input, "markdown"));
  // Counts the real input size, which can exceed 1 << 20, so the reported bytes per second match
  // the work done.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_MarkdownPerMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
