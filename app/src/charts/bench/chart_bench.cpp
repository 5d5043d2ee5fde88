// The chart picture per kind at 1,000 points, with and without the PNG
// encoding, and the pie whose values nearly cancel out.
#include <benchmark/benchmark.h>

#include <cmath>

#include "charts/render_chart.h"

namespace {

using lumra::charts::ChartInput;

// The benchmark argument is an index into this list, so DenseRange(0, 4) has to change together
// with it; an index past 4 would read outside the array.
const char* const kKinds[] = {"bar", "line", "area", "scatter", "pie"};

ChartInput thousand_points(const char* kind) {
  ChartInput chart{"Benchmark chart", kind, {}, {}, "x axis", "y axis"};
  for (int i = 0; i < 1000; ++i) {
    // Stays between 10 and 96, so the scale is well spread and the pie's total is far from zero.
    chart.values.push_back(50 + 40 * std::sin(i / 25.0) + (i % 7));
    chart.labels.push_back("L" + std::to_string(i));
  }
  return chart;
}

void BM_RenderPng(benchmark::State& state) {
  const ChartInput chart = thousand_points(kKinds[state.range(0)]);
  state.SetLabel(kKinds[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(lumra::charts::render_chart_png(chart));
}
BENCHMARK(BM_RenderPng)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_RenderPixelsOnly(benchmark::State& state) {
  const ChartInput chart = thousand_points(kKinds[state.range(0)]);
  state.SetLabel(kKinds[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(lumra::charts::render_chart_rgba(chart));
}
BENCHMARK(BM_RenderPixelsOnly)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_PieNearlyCancellingOut(benchmark::State& state) {
  // The total is about 0.001, so the raw sweeps are about a billion turns forward and back.
  // draw_pie cuts both to one turn, which leaves 753 steps for the first slice and the minimum of
  // 20 for the second.
  const ChartInput chart{"Pie", "pie", {"a", "b"}, {1000000, -999999.999}, "", ""};
  for (auto _ : state) benchmark::DoNotOptimize(lumra::charts::render_chart_png(chart));
}
BENCHMARK(BM_PieNearlyCancellingOut)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
