// Each image operation and the vision downscale on a 12-megapixel photo.
#include <benchmark/benchmark.h>

#include "image_ops/apply.h"
#include "image_ops/codec.h"
#include "image_ops/vision.h"
#include "image_ops/tests/fixtures.h"

namespace {

using namespace lumra::image_ops;

// Built on first use and then shared by all benchmarks, so it must stay unmodified: 4000 x 3000 is
// 12 million pixels.
const RgbaImage& photo() {
  static const RgbaImage image = testing::pattern(4000, 3000);
  return image;
}

// Operations edit in place, so each iteration needs a fresh copy, made while the timer is paused.
// Without it, the crop case would meet an already cropped 2000 x 1500 picture on its second pass,
// and the resize case one already halved.
void run_op(benchmark::State& state, ImageOp op) {
  for (auto _ : state) {
    state.PauseTiming();
    RgbaImage image = photo();
    state.ResumeTiming();
    benchmark::DoNotOptimize(apply_operation(image, op));
  }
}

BENCHMARK_CAPTURE(run_op, brightness, ImageOp(op::Brightness{40}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, contrast, ImageOp(op::Contrast{30}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, saturation, ImageOp(op::Saturation{30}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, warmth, ImageOp(op::Warmth{40}))->Unit(benchmark::kMillisecond);
// Any positive value runs the same sharpening, so 1 stands for them all.
BENCHMARK_CAPTURE(run_op, sharpness, ImageOp(op::Sharpness{1}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, blur_r8, ImageOp(op::Blur{8}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, filter_golden, ImageOp(op::Filter{"golden"}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, crop, ImageOp(op::Crop{100, 100, 2000, 1500}))->Unit(benchmark::kMillisecond);
// Halving both sides leaves a quarter of the pixels.
BENCHMARK_CAPTURE(run_op, resize_half, ImageOp(op::Resize{2000, 1500}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, rotate_90, ImageOp(op::Rotate{90}))->Unit(benchmark::kMillisecond);
// Timed apart from the quarter turn because this angle does not map the pixel grid onto itself.
BENCHMARK_CAPTURE(run_op, rotate_30, ImageOp(op::Rotate{30}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, flip_h, ImageOp(op::FlipH{}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, flip_v, ImageOp(op::FlipV{}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, grayscale, ImageOp(op::Grayscale{}))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_op, vignette_oil, ImageOp(op::Vignette{}))->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state) {
  // The PNG is made before the loop, so only decoding is timed.
  const auto png = testing::png_of(photo());
  for (auto _ : state) benchmark::DoNotOptimize(decode_image(png));
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(encode_png(photo()));
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

void BM_VisionDownscale(benchmark::State& state) {
  // Preparing the Base64 input here keeps its encoding cost out of the measurement.
  const std::string input = testing::base64_png(photo());
  for (auto _ : state) benchmark::DoNotOptimize(downscale_image_for_vision(input));
}
BENCHMARK(BM_VisionDownscale)->Unit(benchmark::kMillisecond);

}  // namespace
