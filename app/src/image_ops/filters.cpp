/*
 * Sharpens, blurs and oil-paints a picture in place. A result pixel depends on neighbours that may
 * already be overwritten, so sharpen and oil_paint read from a copy, while gaussian_blur goes back
 * and forth between the picture and one scratch picture, rows into the scratch and columns back.
 * The blur and the oil effect slide a window and update running totals, so what is added on entry
 * must be exactly what is taken off on leaving. Past the border, sharpen and blur reuse the edge
 * pixel, while oil_paint leaves those positions out of its counts.
 */
#include "image_ops/filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lumra::image_ops {
namespace {

// Takes a signed 64-bit position so that x - radius may go below zero. The size must be at least
// 1, or the upper bound would lie below the lower one.
std::uint32_t clamp_index(std::int64_t v, std::uint32_t size) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, std::int64_t{size} - 1));
}

// Widths of the three boxes whose repeated average approximates a Gaussian
// of the given standard deviation (Kovesi's construction).
std::array<int, 3> box_sizes(double sigma) {
  constexpr int n = 3;
  // Widths are odd so that a box has a centre pixel. For sigma 2 the root is 4.12, cut to 4 and
  // lowered to 3, so upper is 5; ideal is -24 / -16 = 1.5, rounded to 2, and the sizes are 3, 3,
  // 5.
  int lower = static_cast<int>(std::floor(std::sqrt(12.0 * sigma * sigma / n + 1.0)));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double ideal = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
  const int m = static_cast<int>(std::lround(ideal));
  std::array<int, 3> sizes{};
  for (int i = 0; i < n; ++i) sizes[i] = i < m ? lower : upper;
  return sizes;
}

// One box average of width 2 * radius + 1 along each row, with a running
// sum; edges repeat the outermost pixel.
void box_rows(const RgbaImage& src, RgbaImage& dst, int radius) {
  // src and dst must be different pictures: the leaving pixel lies behind the one being written
  // and has to be read unblurred.
  const std::uint32_t w = src.width;
  const std::uint32_t window = static_cast<std::uint32_t>(2 * radius + 1);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    const std::uint8_t* row = src.at(0, y);
    std::uint8_t* out = dst.at(0, y);
    std::uint32_t sum[4] = {0, 0, 0, 0};
    // Fills the window for x = 0, so the left edge pixel counts radius + 1 times.
    for (std::int64_t k = -radius; k <= radius; ++k) {
      const std::uint8_t* p = row + std::size_t{clamp_index(k, w)} * 4;
      for (int c = 0; c < 4; ++c) sum[c] += p[c];
    }
    for (std::uint32_t x = 0; x < w; ++x) {
      // Adding half the window before dividing rounds to nearest; truncating would darken the
      // picture a little with each pass.
      for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<std::uint8_t>((sum[c] + window / 2) / window);
      const std::uint8_t* leaving = row + std::size_t{clamp_index(std::int64_t{x} - radius, w)} * 4;
      const std::uint8_t* entering = row + std::size_t{clamp_index(std::int64_t{x} + radius + 1, w)} * 4;
      for (int c = 0; c < 4; ++c) sum[c] = sum[c] - leaving[c] + entering[c];
    }
  }
}

// The same along each column, all columns at once so rows are read in
// order.
void box_columns(const RgbaImage& src, RgbaImage& dst, int radius) {
  const std::uint32_t h = src.height;
  const std::size_t row_len = std::size_t{src.width} * 4;
  const std::uint32_t window = static_cast<std::uint32_t>(2 * radius + 1);
  // One running sum per channel byte of a row, which lets whole rows be added and removed.
  std::vector<std::uint32_t> sum(row_len, 0);
  for (std::int64_t k = -radius; k <= radius; ++k) {
    const std::uint8_t* row = src.at(0, clamp_index(k, h));
    for (std::size_t i = 0; i < row_len; ++i) sum[i] += row[i];
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* out = dst.at(0, y);
    for (std::size_t i = 0; i < row_len; ++i) out[i] = static_cast<std::uint8_t>((sum[i] + window / 2) / window);
    const std::uint8_t* leaving = src.at(0, clamp_index(std::int64_t{y} - radius, h));
    const std::uint8_t* entering = src.at(0, clamp_index(std::int64_t{y} + radius + 1, h));
    for (std::size_t i = 0; i < row_len; ++i) sum[i] = sum[i] - leaving[i] + entering[i];
  }
}

}  // namespace

void sharpen(RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return;
  const RgbaImage src = image;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint32_t up = y == 0 ? 0 : y - 1;
    const std::uint32_t down = std::min(y + 1, image.height - 1);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint32_t left = x == 0 ? 0 : x - 1;
      const std::uint32_t right = std::min(x + 1, image.width - 1);
      std::uint8_t* out = image.at(x, y);
      for (int c = 0; c < 3; ++c) {
        // The weights add up to 1, so flat areas keep their value. A centre of 100 among four
        // neighbours of 90 gives 500 - 360 = 140; strong edges leave 0..255 and need the clamp.
        const int v = 5 * src.at(x, y)[c] - src.at(x, up)[c] - src.at(x, down)[c] - src.at(left, y)[c] -
                      src.at(right, y)[c];
        out[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
}

void gaussian_blur(RgbaImage& image, std::int32_t radius) {
  // Signed arithmetic lets tiny pictures give a limit below 1 instead of wrapping. A 100x40
  // picture is limited to 19, and a side under 4 pixels means no blur.
  const std::int64_t limit =
      std::min(std::int64_t{image.width} / 2 - 1, std::int64_t{image.height} / 2 - 1);
  const std::int64_t sigma = std::min<std::int64_t>(radius, limit);
  if (sigma < 1) return;
  RgbaImage scratch(image.width, image.height);
  for (int size : box_sizes(static_cast<double>(sigma))) {
    const int box_radius = (size - 1) / 2;
    // A box of width 1 would change nothing. Sigma 1 gives the sizes 1, 1, 3, so a single pass
    // runs.
    if (box_radius < 1) continue;
    box_rows(image, scratch, box_radius);
    box_columns(scratch, image, box_radius);
  }
}

void oil_paint(RgbaImage& image, std::int32_t radius, std::int32_t levels) {
  // The cap on levels lets a level fit in one byte. At radius 64 a window has 129 * 129 pixels,
  // whose channel sums stay far below the 32-bit limit.
  if (image.width == 0 || image.height == 0 || radius < 1 || radius > 64 || levels < 1 || levels > 255) return;
  const RgbaImage src = image;
  const std::uint32_t w = src.width;
  const std::uint32_t h = src.height;
  const auto bins = static_cast<std::size_t>(levels) + 1;
  std::vector<std::uint8_t> level(std::size_t{w} * h);
  for (std::size_t i = 0; i < level.size(); ++i) {
    const std::uint8_t* p = &src.pixels[i * 4];
    const double mean = (p[0] + p[1] + p[2]) / 3.0;
    // With 20 levels a mean of 128 gives 10.04, cut to 10. The top level is reached by pure white,
    // which is why there is one bin more than levels.
    level[i] = static_cast<std::uint8_t>(std::min<double>(mean * levels / 255.0, levels));
  }
  // Per row, a histogram of the levels in the window with colour sums per
  // level, slid one column at a time.
  // A window holds at most (2r+1)^2 pixels, so 32-bit sums cannot overflow
  // for any radius a request can ask for here (r is 4).
  std::vector<std::int32_t> count(bins);
  std::vector<std::int32_t> sums(bins * 3);
  auto column = [&](std::int64_t x, std::uint32_t y, int sign) {
    // Columns outside the picture are skipped both on entering and on leaving, so the totals stay
    // balanced.
    if (x < 0 || x >= w) return;
    const std::int64_t y0 = std::max<std::int64_t>(0, std::int64_t{y} - radius);
    const std::int64_t y1 = std::min<std::int64_t>(h - 1, std::int64_t{y} + radius);
    for (std::int64_t yy = y0; yy <= y1; ++yy) {
      const std::size_t idx = static_cast<std::size_t>(yy) * w + static_cast<std::size_t>(x);
      const std::uint8_t lv = level[idx];
      const std::uint8_t* p = &src.pixels[idx * 4];
      count[lv] += sign;
      sums[lv * 3] += sign * p[0];
      sums[lv * 3 + 1] += sign * p[1];
      sums[lv * 3 + 2] += sign * p[2];
    }
  };
  for (std::uint32_t y = 0; y < h; ++y) {
    std::fill(count.begin(), count.end(), 0);
    std::fill(sums.begin(), sums.end(), 0);
    // Loads all but the rightmost column of the first window; the loop below adds that one before
    // reading and drops the leftmost after.
    for (std::int64_t x = -radius; x < radius; ++x) column(x, y, +1);
    for (std::uint32_t x = 0; x < w; ++x) {
      column(std::int64_t{x} + radius, y, +1);
      std::size_t best = 0;
      for (std::size_t b = 1; b < bins; ++b) {
        // The strict comparison gives ties to the darker level. The window contains at least the
        // pixel itself, so the winning count is above zero and can be divided by.
        if (count[b] > count[best]) best = b;
      }
      std::uint8_t* out = image.at(x, y);
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(sums[best * 3 + c] / count[best]);
      column(std::int64_t{x} - radius, y, -1);
    }
  }
}

}  // namespace lumra::image_ops
