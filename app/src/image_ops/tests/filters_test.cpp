/*
 * Checks the filters that compute a pixel from its neighbours: sharpening, Gaussian blur and oil
 * paint. Small pictures with known contents give results that can be worked out by hand. The blur
 * is judged by its measured spread and symmetry, and oil paint also by a slow direct count that
 * the fast version must match exactly.
 */
#include "image_ops/filters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image_ops/apply.h"
#include "image_ops/tests/fixtures.h"

namespace lumra::image_ops {
namespace {

using namespace testing;

TEST(Sharpen, KernelOnInteriorAndUniformAreas) {
  RgbaImage img = solid(5, 5, {50, 50, 50, 200});
  img.at(2, 2)[0] = 100;
  img.at(2, 2)[1] = 60;
  sharpen(img);
  // Centre: 5 x 100 - 4 x 50 = 300 -> 255 and 5 x 60 - 200 = 100. Above it:
  // 5 x 50 - 3 x 50 - 100 = 0 and 5 x 50 - 3 x 50 - 60 = 40.
  EXPECT_EQ(pixel(img, 2, 2), (Pixel{255, 100, 50, 200}));
  EXPECT_EQ(pixel(img, 2, 1), (Pixel{0, 40, 50, 200}));
  EXPECT_EQ(pixel(img, 0, 0), (Pixel{50, 50, 50, 200}));  // edges repeat, so flat stays flat

  // The strength works as a switch in these cases: 1 and 50 give the same picture, and 0 changes
  // nothing.
  RgbaImage a = pattern(8, 8), b = pattern(8, 8);
  ASSERT_TRUE(apply_operation(a, op::Sharpness{1}));
  ASSERT_TRUE(apply_operation(b, op::Sharpness{50}));
  EXPECT_EQ(a.pixels, b.pixels);
  RgbaImage c = pattern(8, 8);
  ASSERT_TRUE(apply_operation(c, op::Sharpness{0}));
  EXPECT_EQ(c.pixels, pattern(8, 8).pixels);
}

TEST(GaussianBlur, SpreadsLikeAGaussian) {
  // An odd size puts pixel 50 exactly in the middle. The bright box ends at 55 and three sigmas
  // add 18 pixels, so the tails stay well inside the border.
  const std::uint32_t n = 101;
  RgbaImage img = solid(n, n, {0, 0, 0, 255});
  img.at(50, 50)[0] = 255;
  // Brighten the impulse so rounding does not swallow the tails.
  RgbaImage wide = solid(n, n, {0, 0, 0, 255});
  for (std::uint32_t y = 45; y <= 55; ++y)
    for (std::uint32_t x = 45; x <= 55; ++x) wide.at(x, y)[0] = 255;
  gaussian_blur(wide, 6);
  // Treats row 50 as a distribution: the sum of its values is the total weight, and the mean
  // squared distance from the centre is the variance. Variances add under a blur, so the expected
  // value is 10 + 6 x 6 = 46. The tolerance of 15% leaves room for rounding to 8 bits.
  double sum = 0, var = 0;
  for (std::uint32_t x = 0; x < n; ++x) sum += wide.at(x, 50)[0];
  for (std::uint32_t x = 0; x < n; ++x) var += wide.at(x, 50)[0] * (x - 50.0) * (x - 50.0);
  var /= sum;
  // An 11-pixel box has variance (11^2 - 1) / 12 = 10; the blur adds 36.
  EXPECT_NEAR(var, 46.0, 46.0 * 0.15);
  // Comparing both sides at equal distance would expose a blur that shifts the picture by a pixel.
  for (std::uint32_t d = 1; d < 30; ++d) {
    ASSERT_EQ(wide.at(50 - d, 50)[0], wide.at(50 + d, 50)[0]) << d;  // symmetric
    ASSERT_EQ(wide.at(50, 50 - d)[0], wide.at(50, 50 + d)[0]) << d;
  }
}

TEST(GaussianBlur, LimitsAndNoOps) {
  const RgbaImage flat = solid(40, 30, {10, 200, 30, 140});
  RgbaImage img = flat;
  gaussian_blur(img, 25);
  EXPECT_EQ(img.pixels, flat.pixels);  // uniform stays uniform
  for (int radius : {0, -3}) {
    RgbaImage p = pattern(20, 20);
    gaussian_blur(p, radius);
    EXPECT_EQ(p.pixels, pattern(20, 20).pixels) << radius;
  }
  // The shorter side sets the limit, so 100x2 and 1x100 stay unchanged despite their long side.
  for (auto [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}, {3, 3}, {100, 2}, {1, 100}, {100, 1}}) {
    RgbaImage p = pattern(w, h);
    gaussian_blur(p, 5);  // too small to blur: the limit is below 1
    EXPECT_EQ(p.pixels, pattern(w, h).pixels) << w << "x" << h;
  }
  RgbaImage big_radius = pattern(10, 10);
  gaussian_blur(big_radius, 1000000);  // limited to 4
  EXPECT_NE(big_radius.pixels, pattern(10, 10).pixels);
}

TEST(OilPaint, TakesTheCommonestLevel) {
  RgbaImage img = solid(15, 15, {200, 200, 200, 99});
  img.at(7, 7)[0] = img.at(7, 7)[1] = img.at(7, 7)[2] = 10;
  // The 9x9 area holds 80 pixels of 200 and one of 10. Their levels are 200 x 55 / 255 = 43 and 10
  // x 55 / 255 = 2, so the lone dark pixel is outvoted and replaced. Alpha is kept.
  oil_paint(img, 4, 55);
  EXPECT_EQ(pixel(img, 7, 7), (Pixel{200, 200, 200, 99}));

  // Half dark, half light: far from the border each side keeps its colour.
  RgbaImage halves = solid(30, 10, {20, 20, 20, 255});
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 15; x < 30; ++x) std::fill_n(halves.at(x, y), 3, 230);
  oil_paint(halves, 4, 55);
  // With radius 4 this pixel sees columns 1 to 9, all dark; the one at column 25 sees 21 to 29,
  // all light.
  EXPECT_EQ(pixel(halves, 5, 5), (Pixel{20, 20, 20, 255}));
  EXPECT_EQ(pixel(halves, 25, 5), (Pixel{230, 230, 230, 255}));

  RgbaImage tiny = solid(1, 1, {1, 2, 3, 4});
  oil_paint(tiny, 4, 55);
  EXPECT_EQ(pixel(tiny, 0, 0), (Pixel{1, 2, 3, 4}));
}

TEST(OilPaint, MatchesTheDirectNeighbourhoodCount) {
  const RgbaImage src = pattern(23, 17);
  RgbaImage fast = src;
  oil_paint(fast, 4, 55);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    for (std::uint32_t x = 0; x < src.width; ++x) {
      // Levels run from 0 to 55, since white gives 255 x 55 / 255 = 55, so 56 slots are needed.
      int count[56] = {};
      long sums[56][3] = {};
      for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
          const int xx = static_cast<int>(x) + dx, yy = static_cast<int>(y) + dy;
          // Neighbours outside the picture are left out, not repeated: a corner pixel counts only
          // 5 x 5 = 25 pixels.
          if (xx < 0 || yy < 0 || xx >= 23 || yy >= 17) continue;
          const std::uint8_t* p = src.at(xx, yy);
          const int lv = static_cast<int>((p[0] + p[1] + p[2]) / 3.0 * 55 / 255.0);
          ++count[lv];
          for (int c = 0; c < 3; ++c) sums[lv][c] += p[c];
        }
      }
      // The strict comparison gives a tie to the darker level, and the fast version has to break
      // ties the same way.
      int best = 0;
      for (int b = 1; b < 56; ++b)
        if (count[b] > count[best]) best = b;
      // The winning count is at least 1 because the pixel itself is always counted, so the
      // division is defined.
      const Pixel expected = {static_cast<std::uint8_t>(sums[best][0] / count[best]),
                              static_cast<std::uint8_t>(sums[best][1] / count[best]),
                              static_cast<std::uint8_t>(sums[best][2] / count[best]), 255};
      ASSERT_EQ(pixel(fast, x, y), expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace lumra::image_ops
