// Page text and result scraping on large pages: a 5 MB results page, and
// 10,000 unclosed "<script" tags (each would send a naive scan to the end
// of the page again).
#include <benchmark/benchmark.h>

#include <string>

#include "web/page_text.h"
#include "web/search_results.h"
#include "web_standin/web_standin.h"

namespace {

std::string five_megabyte_page() {
  const std::string& fixture = lumra::test::results_page();
  std::string page;
  while (page.size() < (5u << 20)) page += fixture;
  return page;
}

void BM_StripHtml5MB(benchmark::State& state) {
  const std::string page = five_megabyte_page();
  for (auto _ : state) benchmark::DoNotOptimize(lumra::web::strip_html(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_StripHtml5MB)->Unit(benchmark::kMillisecond);

void BM_ParseResults5MB(benchmark::State& state) {
  const std::string page = five_megabyte_page();
  // Every result of the page, not only the first ten.
  for (auto _ : state) benchmark::DoNotOptimize(lumra::web::parse_ddg_results(page, SIZE_MAX));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ParseResults5MB)->Unit(benchmark::kMillisecond);

void BM_StripHtmlUnclosedScripts(benchmark::State& state) {
  std::string page;
  for (int i = 0; i < 10000; ++i) page += "<script>text " + std::string(400, 'x') + " ";
  for (auto _ : state) benchmark::DoNotOptimize(lumra::web::strip_html(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_StripHtmlUnclosedScripts)->Unit(benchmark::kMillisecond);

void BM_IsCaptchaAndTitle5MB(benchmark::State& state) {
  const std::string page = five_megabyte_page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(lumra::web::is_captcha(page));
    benchmark::DoNotOptimize(lumra::web::html_title(page));
  }
}
BENCHMARK(BM_IsCaptchaAndTitle5MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
