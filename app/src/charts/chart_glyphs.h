#pragma once
// The chart text's bitmap font: 5 by 7 cells for the characters "," (44)
// to "z" (122), one byte per character and row. Row r of character c is
// kChartGlyphs[r * 79 + (c - 44)]; bit 4 (16) is the leftmost column.
#include <array>
#include <cstdint>

namespace lumra::charts {

inline constexpr int kGlyphFirst = 44;
inline constexpr int kGlyphLast = 122;
inline constexpr int kGlyphCount = kGlyphLast - kGlyphFirst + 1;  // 79
inline constexpr int kGlyphRows = 7;

extern const std::array<std::uint8_t, kGlyphRows * kGlyphCount> kChartGlyphs;

}  // namespace lumra::charts
