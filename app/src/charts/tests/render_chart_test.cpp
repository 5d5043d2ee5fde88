// The chart picture pixel by pixel: geometry, colours, text and the
// unsigned arithmetic of positions.
#include "charts/render_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "charts/chart_canvas.h"
#include "charts/chart_glyphs.h"
#include "image_ops/codec.h"

namespace lumra::charts {
namespace {

using image_ops::RgbaImage;

// The channels are int because a uint8_t would be streamed as a character, leaving failure
// messages unreadable.
struct Colour {
  int r, g, b, a;
  bool operator==(const Colour&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Colour& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// The expected colours are spelled out here instead of being taken from the drawing code, so a
// changed colour there fails these tests. kBar also serves for lines, markers, the first pie slice
// and the first scatter dot.
const Colour kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kGridC{220, 220, 220, 255},
    kBar{41, 98, 255, 255}, kEdge{30, 60, 200, 255}, kLabelC{80, 80, 80, 255}, kCaptionC{20, 20, 20, 255},
    kArea{41, 98, 255, 60}, kGreen{50, 200, 120, 255}, kOrange{255, 120, 50, 255};

// Callers must pass a position inside the 800 by 500 picture; a negative one would become a huge
// unsigned number in the cast.
Colour at(const RgbaImage& c, int x, int y) {
  const auto* p = c.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  return {p[0], p[1], p[2], p[3]};
}

// Counts exact matches of all four channels, so a blended or slightly different shade is not
// included.
int count(const RgbaImage& c, const Colour& colour) {
  int n = 0;
  for (uint32_t y = 0; y < c.height; ++y)
    for (uint32_t x = 0; x < c.width; ++x) n += at(c, static_cast<int>(x), static_cast<int>(y)) == colour;
  return n;
}

// Title and captions stay empty, so the pixels found come from the axes, the grid, the data and
// its labels.
ChartInput chart(const std::string& type, std::vector<double> values, std::vector<std::string> labels = {}) {
  return ChartInput{"", type, std::move(labels), std::move(values), "", ""};
}

// The axis is 680 wide, so each of two slots takes 340 and bar 1 starts at 80 + 340 = 420. The
// largest value fills 360 rows: 10 of 20 gives 180, and 420 - 180 = 240 is the top of bar 0.
TEST(RenderChart, TwoBarsOnTheirSlots) {
  const RgbaImage c = render_chart_rgba(chart("bar", {10, 20}, {"A", "A"}));
  ASSERT_EQ(c.pixels.size(), 1'600'000u);
  // Bar 0: x 80..283 from row 240 down; bar 1: x 420..623 from row 60.
  EXPECT_EQ(at(c, 80, 240), kEdge);
  EXPECT_EQ(at(c, 283, 240), kEdge);
  EXPECT_EQ(at(c, 284, 240), kWhite);
  EXPECT_EQ(at(c, 81, 239), kWhite);
  EXPECT_EQ(at(c, 80, 239), kBlack);  // the axis above the bar
  // The darker edge is one row at the top. The next row is already fill, and so is the last column
  // at the foot of the bar, which means the right side has no edge.
  EXPECT_EQ(at(c, 200, 241), kBar);
  EXPECT_EQ(at(c, 283, 419), kBar);
  EXPECT_EQ(at(c, 420, 60), kEdge);
  EXPECT_EQ(at(c, 623, 61), kBar);
  EXPECT_EQ(at(c, 624, 61), kWhite);
  EXPECT_EQ(at(c, 300, 420), kBlack);  // bars draw no grid: the axis stays
  // Labels at (167, 430) and (507, 430): "A" has its top pixel in column 2.
  EXPECT_EQ(at(c, 169, 430), kLabelC);
  EXPECT_EQ(at(c, 509, 430), kLabelC);
  EXPECT_EQ(at(c, 168, 430), kWhite);
}

// Columns 80 to 305 make 226 pixels. The slot doubles from 340 to 680 against the two-bar chart,
// yet the bar grows only from 204 to 226.
TEST(RenderChart, OneBarIs226Wide) {
  const RgbaImage c = render_chart_rgba(chart("bar", {5}));
  EXPECT_EQ(at(c, 80, 60), kEdge);
  EXPECT_EQ(at(c, 305, 60), kEdge);
  EXPECT_EQ(at(c, 305, 419), kBar);
  EXPECT_EQ(at(c, 306, 100), kWhite);
}

TEST(RenderChart, NegativeBarsHaveNoHeightAndKindsAreCaseSensitive) {
  const RgbaImage negative = render_chart_rgba(chart("bar", {-5, -10}, {"A", "A"}));
  EXPECT_EQ(count(negative, kBar), 0);
  EXPECT_EQ(at(negative, 100, 420), kEdge);  // the zero-height edge on the baseline
  EXPECT_EQ(at(negative, 100, 419), kWhite);
  EXPECT_EQ(at(negative, 169, 430), kLabelC);
  // An unknown kind is not an error and does not fall back to bars: axes, title and captions are
  // drawn, but neither data nor labels.
  for (const char* kind : {"Bar", "BAR", "donut"}) {
    const RgbaImage other = render_chart_rgba(ChartInput{"T", kind, {"A"}, {1, 2}, "x", "y"});
    EXPECT_EQ(count(other, kBar) + count(other, kEdge) + count(other, kLabelC), 0) << kind;
    EXPECT_EQ(at(other, 100, 420), kBlack) << kind;
    EXPECT_GT(count(other, kCaptionC), 0) << kind;
  }
}

// The smallest value sits on the baseline and the largest at the top, unlike bars, which are
// measured from zero. Here 15 lies halfway between 10 and 20, so its row is 420 - 180 = 240.
TEST(RenderChart, LinesJoinEveryPointOverTheGrid) {
  const RgbaImage c = render_chart_rgba(chart("line", {10, 20, 15}));
  // Points (80,420), (420,60), (760,240); both segments, the second descending.
  EXPECT_EQ(at(c, 250, 240), kBar);
  EXPECT_EQ(at(c, 590, 150), kBar);
  EXPECT_EQ(at(c, 760, 240), kBar);
  EXPECT_EQ(at(c, 78, 418), kBar);   // the marker's corner
  EXPECT_EQ(at(c, 300, 132), kGridC);
  EXPECT_EQ(at(c, 600, 420), kGridC);  // grid row 420 over the axis
  EXPECT_EQ(at(c, 80, 300), kBlack);

  // With one value both the range of values and the number of gaps between points are zero, two
  // divisors that need care. The point lands at the start of the baseline and no segment is drawn.
  const RgbaImage one = render_chart_rgba(chart("line", {7}));
  EXPECT_EQ(count(one, kBar), 25);  // a single 5 by 5 marker at x = 80
  EXPECT_EQ(at(one, 78, 418), kBar);
  EXPECT_EQ(at(one, 82, 422), kBar);
}

TEST(RenderChart, LinesAreUnbrokenInEveryDirection) {
  // Shallow and steep segments, rising and falling.
  for (const std::vector<double>& values : {std::vector<double>{0, 1}, std::vector<double>{1, 0},
                                            std::vector<double>{0, 100, 0, 100, 0}, std::vector<double>{0, 3, 1}}) {
    const RgbaImage c = render_chart_rgba(chart("line", values));
    // Every column of the plot and every row between a segment's ends is lit.
    for (int x = 80; x <= 760; ++x) {
      bool lit = false;
      // Rows 55 to 425 reach a little beyond the plot's 60 to 420, so that markers on the border
      // count too.
      for (int y = 55; y <= 425 && !lit; ++y) lit = at(c, x, y) == kBar;
      EXPECT_TRUE(lit) << "column " << x;
    }
    const std::size_t n = values.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const double lo = *std::min_element(values.begin(), values.end());
      const double hi = *std::max_element(values.begin(), values.end());
      // Works out the expected row independently of the drawing code. For 1 in the range 0 to 3 it
      // is 420 - 120 = 300; the fraction is dropped before subtracting.
      auto y_of = [&](double v) { return 420 - static_cast<int>((v - lo) / (hi - lo) * 360); };
      const int x0 = static_cast<int>(680.0 / static_cast<double>(n - 1) * static_cast<double>(i)) + 80;
      const int x1 = static_cast<int>(680.0 / static_cast<double>(n - 1) * static_cast<double>(i + 1)) + 80;
      // Walks the rows from the upper end to the lower one, whichever point that is, so rising and
      // falling segments share the loop.
      for (int y = std::min(y_of(values[i]), y_of(values[i + 1])); y <= std::max(y_of(values[i]), y_of(values[i + 1]));
           ++y) {
        bool lit = false;
        for (int x = x0; x <= x1 && !lit; ++x) lit = at(c, x, y) == kBar;
        EXPECT_TRUE(lit) << "row " << y;
      }
    }
  }
}

TEST(RenderChart, AreaFillsBelowTheLineWithoutBlending) {
  const RgbaImage c = render_chart_rgba(chart("area", {10, 20}));
  // At x = 420 the line is at 240; pixels from 235 down are filled.
  EXPECT_EQ(at(c, 420, 300), kArea);
  // The fill starts a few rows above the line itself, so row 236 is filled although the line
  // passes at 240.
  EXPECT_EQ(at(c, 420, 236), kArea);
  EXPECT_EQ(at(c, 420, 230), kWhite);
  EXPECT_EQ(at(c, 420, 276), kArea);  // the fill replaces the grid row
  EXPECT_EQ(at(c, 420, 240), kBar);   // the line over the fill
  // The last point is at x = 760, and the fill stops there instead of running on to the picture's
  // edge.
  EXPECT_EQ(at(c, 770, 300), kWhite);
}

// The step is 680 / 3 and not 680 / 2 as for a line, so the last dot stands at 533 and not at the
// right end.
TEST(RenderChart, ScatterDotsInThreeColours) {
  const RgbaImage c = render_chart_rgba(chart("scatter", {1, 2, 3}, {"A", "A", "A"}));
  // x = 680 i / 3 + 80: 80, 306, 533; heights 0, 180, 360.
  EXPECT_EQ(at(c, 77, 417), kBar);
  EXPECT_EQ(at(c, 308, 242), kGreen);
  // A dot spans columns 303 to 308 around x = 306, three to the left and two to the right, which
  // is why column 309 is white.
  EXPECT_EQ(at(c, 303, 237), kGreen);
  EXPECT_EQ(at(c, 309, 240), kWhite);
  EXPECT_EQ(at(c, 533, 60), kOrange);
  EXPECT_EQ(at(c, 298, 250), kLabelC);  // label 10 px below the point at (296, 250)
}

// The centre is (420, 240). Equal values give half a turn each, and starting at the top and going
// clockwise puts the first on the right.
TEST(RenderChart, PieSlicesRunClockwiseFromTheTop) {
  const RgbaImage c = render_chart_rgba(chart("pie", {1, 1}));
  EXPECT_EQ(at(c, 470, 240), kBar);    // first slice: the right half
  EXPECT_EQ(at(c, 370, 240), kGreen);  // second: the left half
  EXPECT_EQ(at(c, 420 + 118, 240), kWhite);  // the outline ring
  EXPECT_EQ(at(c, 420 + 116, 240), kBar);
  // Nothing to share: the axes and texts only.
  const ChartInput zero{"T", "pie", {"a"}, {0, 0}, "x", "y"};
  // An unknown kind draws just the axes and texts, so it serves as the reference for a pie whose
  // values add up to zero.
  const ChartInput none{"T", "nothing", {"a"}, {0, 0}, "x", "y"};
  EXPECT_EQ(render_chart_rgba(zero).pixels, render_chart_rgba(none).pixels);
}

TEST(RenderChart, APieSliceBeyondAFullTurnDrawsOneTurn) {
  // These nearly cancel out: sweeps of billions of radians. The first is
  // drawn as one whole turn; the second runs backwards, with its 20 spokes.
  const RgbaImage c = render_chart_rgba(chart("pie", {1000000, -999999.999}));
  const int disk = static_cast<int>(std::numbers::pi * 117 * 117);
  // The disk has 43005 pixels. Allowing 21 lines of 121 pixels for spokes drawn over it and 800
  // more leaves at least 39664 that must show the first colour.
  EXPECT_GT(count(c, kBar), disk - 21 * 121 - 800);
  EXPECT_GT(count(c, kGreen), 0);
  // Ordinary pies are unchanged: three quarters and one quarter.
  const RgbaImage q = render_chart_rgba(chart("pie", {3, 1}));
  // Three quarters clockwise from the top cover the right half and the lower left, leaving the
  // upper left, around (380, 200), to the second slice.
  EXPECT_EQ(at(q, 470, 240), kBar);
  EXPECT_EQ(at(q, 430, 300), kBar);
  EXPECT_EQ(at(q, 380, 280), kBar);
  EXPECT_EQ(at(q, 380, 200), kGreen);
}

TEST(RenderChart, NanAndHugeValuesNeitherCrashNorDrawOffTheScale) {
  const double nan = std::nan("");
  for (const char* kind : {"bar", "line", "area", "scatter", "pie"}) {
    // The span from -1e308 to 1e308 is more than a double can hold and becomes infinite, so scaled
    // positions can turn into infinity or NaN.
    const RgbaImage c = render_chart_rgba(chart(kind, {nan, 1e308, -1e308, nan}));
    EXPECT_EQ(c.pixels.size(), 1'600'000u) << kind;
    const RgbaImage all_nan = render_chart_rgba(chart(kind, {nan, nan}));
    EXPECT_EQ(all_nan.pixels.size(), 1'600'000u) << kind;
  }
  // In C++ converting a NaN or an out-of-range double straight to an integer is undefined, so
  // these helpers have to settle such values first.
  EXPECT_EQ(trunc_u32(std::nan("")), 0u);
  EXPECT_EQ(trunc_u32(-1), 0u);
  EXPECT_EQ(trunc_u32(3.9), 3u);
  EXPECT_EQ(trunc_u32(1e20), 4294967295u);
  EXPECT_EQ(trunc_i32(-1e20), INT32_MIN);
  EXPECT_EQ(trunc_i32(-2.7), -2);
  EXPECT_EQ(trunc_i32(std::nan("")), 0);
}

TEST(RenderChart, EmptyValuesGiveTheBlankCanvasAndThePngHoldsThePixels) {
  // Without values not even the title, captions or axes appear: all 800 * 500 = 400000 pixels stay
  // white.
  const RgbaImage blank = render_chart_rgba(ChartInput{"Title", "bar", {"a"}, {}, "x", "y"});
  EXPECT_EQ(count(blank, kWhite), 400000);
  const ChartInput sample{"Sales 2024", "line", {"Q1", "Q2", "Q3"}, {3, 7.5, 5}, "Quarter", "EUR"};
  const auto png = render_chart_png(sample);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  auto decoded = image_ops::decode_image(png);
  ASSERT_TRUE(decoded) << decoded.error();
  // PNG is lossless, so decoding must return exactly the pixels of a second rendering. This also
  // needs the drawing to give the same result each time.
  EXPECT_EQ(decoded->image.pixels, render_chart_rgba(sample).pixels);
}

TEST(ChartText, TwentyCharactersInSixPixelCells) {
  RgbaImage c = blank_canvas();
  const Colour ink{1, 2, 3, 255};
  draw_chart_text(c, "ABCDEFGHIJKLMNOPQRSTUVWXY", 10, 10, Rgba{1, 2, 3, 255});
  // Stays -1 if nothing was drawn, which then fails the first check below.
  int last = -1;
  for (int x = 0; x < 800; ++x)
    for (int y = 10; y < 17; ++y)
      if (at(c, x, y) == ink) last = std::max(last, x);
  EXPECT_GE(last, 10 + 6 * 19);  // "T", the 20th, is drawn
  EXPECT_LT(last, 10 + 6 * 20);  // "U" is not

  RgbaImage t = blank_canvas();
  draw_chart_text(t, "Total: 42%", 0, 0, Rgba{1, 2, 3, 255});
  // Tests one 6 by 7 cell of the text. A character without a bitmap leaves its cell blank but
  // still takes the space, so the characters after it keep their positions.
  auto cell_empty = [&](int k) {
    for (int x = 6 * k; x < 6 * k + 6; ++x)
      for (int y = 0; y < 7; ++y)
        if (at(t, x, y) == ink) return false;
    return true;
  };
  EXPECT_FALSE(cell_empty(5));  // ":"
  EXPECT_TRUE(cell_empty(6));   // the space
  EXPECT_FALSE(cell_empty(7));  // "4"
  EXPECT_TRUE(cell_empty(9));   // "%"
  // Text running off the edges is clipped, not wrapped.
  RgbaImage edge = blank_canvas();
  // The first "A" lies wholly left of the picture and the second partly. Of the seven rows only
  // 496 to 499 exist.
  draw_chart_text(edge, "AAAA", -8, 496, Rgba{1, 2, 3, 255});
  // The second "A" would start at 2147483646, and its column 2 is one past the largest 32-bit int.
  // A sum that wrapped, or a write carried into the next row, would leave stray pixels.
  draw_chart_text(edge, "AAAA", 2147483640, 0, Rgba{1, 2, 3, 255});
  EXPECT_GT(count(edge, ink), 0);
  EXPECT_EQ(at(edge, 0, 0), kWhite);
}

TEST(ChartGlyphs, TheFixedBitmapsAndTheBlanks) {
  // The table stores row 0 of all glyphs first, then row 1 and so on, so the rows of one character
  // lie kGlyphCount entries apart.
  auto rows = [](char c) {
    std::vector<int> out;
    for (int r = 0; r < kGlyphRows; ++r) out.push_back(kChartGlyphs[r * kGlyphCount + (c - kGlyphFirst)]);
    return out;
  };
  EXPECT_EQ(rows('0'), (std::vector<int>{14, 14, 9, 11, 13, 9, 14}));
  EXPECT_EQ(rows('1'), (std::vector<int>{4, 12, 4, 4, 4, 4, 14}));
  EXPECT_EQ(rows('A'), (std::vector<int>{4, 10, 10, 31, 10, 10, 10}));
  EXPECT_EQ(rows('a'), (std::vector<int>{0, 0, 14, 2, 15, 9, 15}));
  EXPECT_EQ(rows('-'), (std::vector<int>{0, 0, 0, 15, 0, 0, 0}));
  EXPECT_EQ(rows('.'), (std::vector<int>{0, 0, 0, 0, 0, 4, 4}));
  EXPECT_EQ(rows(':'), (std::vector<int>{0, 0, 4, 0, 4, 0, 0}));
  for (char blank : std::string_view("/;<=>?@[\\]^_`"))
    EXPECT_EQ(rows(blank), std::vector<int>(7, 0)) << blank;
  for (char c = 'B'; c <= 'z'; ++c) {
    // These six characters lie between "Z" and "a" in ASCII and are among the blanks checked
    // above.
    if (std::string_view("[\\]^_`").find(c) != std::string_view::npos) continue;
    const auto r = rows(c);
    EXPECT_NE(r, std::vector<int>(7, 0)) << c;
    // A row has five columns, one per bit, so its value is at most 31.
    for (int bits : r) EXPECT_LT(bits, 32) << c;
  }
}

}  // namespace
}  // namespace lumra::charts
