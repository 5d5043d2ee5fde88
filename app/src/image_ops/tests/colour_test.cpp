/*
 * Checks the colour operations on single pixels with results worked out by hand, and the presets
 * against the same steps called one by one. The table goes through apply_operation and so also
 * covers the choice of function for each operation, while the other tests call the colour
 * functions directly. Results are cut down to whole numbers, not rounded. Contrast sets alpha to
 * 255, whereas brightness, saturation and grayscale keep it.
 */
#include "image_ops/colour.h"

#include <gtest/gtest.h>

#include "image_ops/apply.h"
#include "image_ops/tests/fixtures.h"

namespace lumra::image_ops {
namespace {

using namespace testing;

Pixel after(ImageOp op, Pixel in) {
  RgbaImage img = solid(1, 1, in);
  EXPECT_TRUE(apply_operation(img, op));
  return pixel(img, 0, 0);
}

// One row of the table; the name is printed on failure to tell which row it was.
struct PixelCase {
  const char* name;
  ImageOp op;
  Pixel in;
  Pixel out;
};

// Positive warmth adds its full value to red and takes half from blue, and negative warmth does
// the mirror image: -5 takes 5 / 2 = 2 from red, 10 to 8, and adds 5 to blue, 10 to 15. Grayscale
// averages the channels: (255 + 255 + 254) / 3 = 254.67, stored as 254. Contrast pivots on 128,
// which stays put at any strength tested here.
TEST(ColourOps, PixelTable) {
  const std::vector<PixelCase> cases = {
      {"warmth 100", op::Warmth{100}, {100, 100, 100, 255}, {200, 100, 50, 255}},
      {"warmth -100", op::Warmth{-100}, {100, 100, 100, 255}, {50, 100, 200, 255}},
      {"warmth 300 acts as 255", op::Warmth{300}, {100, 100, 100, 255}, {255, 100, 0, 255}},
      {"warmth -5 halves toward zero", op::Warmth{-5}, {10, 10, 10, 255}, {8, 10, 15, 255}},
      {"warmth 0", op::Warmth{0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"grayscale keeps alpha", op::Grayscale{}, {255, 255, 254, 128}, {254, 254, 254, 128}},
      {"brightness 0", op::Brightness{0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"saturation 0", op::Saturation{0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      // L = 100/255; lighten by 0.1: L + 0.1 (1 - L) = 0.45294, x 255 = 115.5.
      {"brightness 50", op::Brightness{50}, {100, 100, 100, 77}, {115, 115, 115, 77}},
      // darken by 0.2: L - 0.2 L = 0.31373, x 255 = 80.0 -> float lands just below or on 80.
      {"brightness -100 on white", op::Brightness{-100}, {255, 255, 255, 255}, {204, 204, 204, 255}},
      // (200,100,100): S = 0.47619 -> 0.73810; back to (227.5, 72.5, 72.5) truncated.
      {"saturation 50", op::Saturation{50}, {200, 100, 100, 255}, {227, 72, 72, 255}},
      {"desaturate fully", op::Saturation{-100}, {200, 100, 100, 9}, {150, 150, 150, 9}},
      // f(30) = 285 * 259 / (229 * 255) = 1.26406: 200 -> 219.01, 0 -> clamped 0.
      {"contrast 30", op::Contrast{30}, {200, 0, 128, 10}, {219, 0, 128, 255}},
      {"contrast 0 only makes opaque", op::Contrast{0}, {1, 2, 3, 0}, {1, 2, 3, 255}},
      {"contrast clamps to 255", op::Contrast{1000}, {129, 127, 128, 255}, {255, 0, 128, 255}},
      {"cool adds capped", op::Filter{"cool"}, {200, 250, 0, 255},
       // +80/+12/+20 capped -> (255, 255, 20), then contrast 30.
       {255, 255, 0, 255}},
  };
  for (const PixelCase& c : cases) EXPECT_EQ(after(c.op, c.in), c.out) << c.name;
}

TEST(ColourOps, MixUsesFloatFormula) {
  RgbaImage img = solid(1, 1, {0, 100, 255, 50});
  mix_with_colour(img, 235, 145, 50, 0.2f);
  // 0.2 k + 0.8 c: 47, 29 + 80 = 109, 10 + 204 = 214.
  EXPECT_EQ(pixel(img, 0, 0), (Pixel{47, 109, 214, 50}));
}

TEST(ColourOps, PresetsMatchByExactName) {
  const RgbaImage base = pattern(9, 7);
  // The filters work in place, so each run starts from a fresh copy of the base picture.
  auto run = [&](const char* preset) {
    RgbaImage img = base;
    apply_preset(img, preset);
    return img.pixels;
  };
  // Names that match no preset, including one that differs only in case, leave the picture
  // untouched and raise no error.
  EXPECT_EQ(run("Warm"), base.pixels);
  EXPECT_EQ(run("sepia"), base.pixels);
  EXPECT_EQ(run(""), base.pixels);
  EXPECT_EQ(run("lofi"), run("warm"));
  EXPECT_EQ(run("pastel"), run("cool"));
  EXPECT_EQ(run("vintage"), run("golden"));
  EXPECT_NE(run("warm"), base.pixels);
  EXPECT_NE(run("noir"), run("dramatic"));
  // Presets built on grey stay grey.
  const auto noir = run("noir");
  for (std::size_t i = 0; i < noir.size(); i += 4) {
    ASSERT_EQ(noir[i], noir[i + 1]);
    ASSERT_EQ(noir[i], noir[i + 2]);
  }
}

// The order matters because contrast clamps at 0 and 255: clamping each channel before averaging
// gives other greys than averaging first.
TEST(ColourOps, PresetStepsRunInOrder) {
  RgbaImage expected = pattern(5, 5);
  average_grey(expected);
  adjust_contrast(expected, 60);
  RgbaImage img = pattern(5, 5);
  apply_preset(img, "dramatic");
  EXPECT_EQ(img.pixels, expected.pixels);

  // The steps above changed both pictures in place, so each is rebuilt before the next preset.
  expected = pattern(5, 5);
  mix_with_colour(expected, 235, 145, 50, 0.2f);
  adjust_contrast(expected, 30);
  img = pattern(5, 5);
  apply_preset(img, "golden");
  EXPECT_EQ(img.pixels, expected.pixels);
}

}  // namespace
}  // namespace lumra::image_ops
