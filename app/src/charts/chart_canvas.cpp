/*
 * Supplies the white canvas that charts are drawn on and stamps short texts into it from the
 * bitmap font, one put_pixel call per lit dot.
 */
#include "charts/chart_canvas.h"

#include "charts/chart_glyphs.h"
#include "common/text.h"

namespace lumra::charts {

image_ops::RgbaImage blank_canvas() {
  image_ops::RgbaImage canvas(kCanvasWidth, kCanvasHeight);
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), std::uint8_t{255});
  return canvas;
}

void draw_chart_text(image_ops::RgbaImage& canvas, std::string_view text, std::int32_t x, std::int32_t y,
                     Rgba colour) {
  std::size_t pos = 0;
  for (std::int64_t k = 0; k < 20 && pos < text.size(); ++k) {
    const text::DecodedChar decoded = text::decode_at(text, pos);
    const char32_t c = decoded.code;
    // Moves on before the range check, so a character without a glyph is passed over and still
    // uses up its cell.
    pos += decoded.size;
    if (c < static_cast<char32_t>(kGlyphFirst) || c > static_cast<char32_t>(kGlyphLast)) continue;
    const std::int64_t left = std::int64_t{x} + 6 * k;
    for (int r = 0; r < kGlyphRows; ++r) {
      const std::uint8_t bits = kChartGlyphs[r * kGlyphCount + static_cast<int>(c - kGlyphFirst)];
      // Column 0 is bit 4: a row byte of 17 (10001) lights columns 0 and 4.
      for (int col = 0; col < 5; ++col)
        if (bits & (1u << (4 - col))) put_pixel(canvas, left + col, std::int64_t{y} + r, colour);
    }
  }
}

}  // namespace lumra::charts
