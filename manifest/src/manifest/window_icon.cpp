/*
 * Draws a 32 by 32 icon as RGBA bytes, row by row from the top. Each pixel is tested at 16 points:
 * those inside the rounded square set its alpha, and the share of them that also lie in a sparkle
 * mixes its colour, which smooths the edges.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "manifest/app_manifest.h"

namespace lumra::manifest {
namespace {

struct Sparkle {
  double cx, cy, r;
};

// A four-pointed star: the region inside an astroid of radius r.
bool in_sparkle(const Sparkle& s, double x, double y) {
  double dx = std::fabs(x - s.cx) / s.r, dy = std::fabs(y - s.cy) / s.r;
  return std::pow(dx, 2.0 / 3.0) + std::pow(dy, 2.0 / 3.0) <= 1.0;
}

// Only where qx and qy are both positive is a point in a corner, where it must lie within 7 of the
// arc's centre. The point (0.125, 0.125) gives 6.875 for both, and 94.5 exceeds 49, so it is
// outside.
bool in_rounded_square(double x, double y) {
  constexpr double size = 32, radius = 7;
  double qx = std::fabs(x - size / 2) - (size / 2 - radius);
  double qy = std::fabs(y - size / 2) - (size / 2 - radius);
  if (qx <= 0 || qy <= 0) return x >= 0 && x <= size && y >= 0 && y <= size;
  return qx * qx + qy * qy <= radius * radius;
}

}  // namespace

std::vector<uint8_t> render_window_icon() {
  constexpr int kSize = 32, kSamples = 4;
  const Sparkle sparkles[] = {{16, 11.5, 8.5}, {25, 19, 3.5}, {10.5, 23, 5}};
  std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      int square = 0, gold = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
          if (!in_rounded_square(x, y)) continue;
          ++square;
          for (const auto& s : sparkles)
            if (in_sparkle(s, x, y)) {
              // Counts a point once even where sparkles overlap, so gold cannot exceed square.
              ++gold;
              break;
            }
        }
      }
      const int total = kSamples * kSamples;
      // Dividing by square rather than 16 keeps border pixels from darkening; only their alpha
      // drops.
      double g = square ? static_cast<double>(gold) / square : 0;
      // #0B0D10 background, #E7AC1E sparkles, blended by coverage.
      uint8_t* p = &pixels[(py * kSize + px) * 4];
      p[0] = static_cast<uint8_t>(std::lround(0x0B + (0xE7 - 0x0B) * g));
      p[1] = static_cast<uint8_t>(std::lround(0x0D + (0xAC - 0x0D) * g));
      p[2] = static_cast<uint8_t>(std::lround(0x10 + (0x1E - 0x10) * g));
      p[3] = static_cast<uint8_t>(std::lround(255.0 * square / total));
    }
  }
  return pixels;
}

}  // namespace lumra::manifest
