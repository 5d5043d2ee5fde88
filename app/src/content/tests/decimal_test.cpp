/*
 * Tests the reading and writing of decimal numbers as text. `parse_decimal` must take the whole
 * input or refuse it with an empty optional; a value too large or too small for a double becomes
 * infinity or zero instead of a refusal. `display_decimal` must write the shortest digits and no
 * exponent. The parsing tests overlap in their inputs, but only one of them checks the sign of
 * zero.
 */
#include "content/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumra::content {
namespace {

TEST(Decimal, ParsesTheDecimalGrammarOnly) {
  const std::pair<const char*, double> accepted[] = {
      {"1", 1},        {"+2.5", 2.5},  {"-3", -3},     {"1.", 1},          {".5", 0.5},
      {"1e3", 1000},   {"2E-2", 0.02}, {"1e+2", 100},  {"007", 7},         {"-0", -0.0},
      {"1e400", INFINITY}, {"-1e400", -INFINITY}, {"1e-400", 0}, {"inf", INFINITY}, {"-Infinity", -INFINITY},
  };
  for (const auto& [text, value] : accepted) {
    auto parsed = parse_decimal(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, value) << text;
  }
  // NaN never equals itself, so it needs its own check outside the table.
  EXPECT_TRUE(std::isnan(*parse_decimal("NaN")));
  for (const char* text : {"", "+", "-", ".", "e5", "1e", "1e+", " 1", "1 ", "0x10", "1,5", "++1", "+-1", "nan(1)",
                           "infinit", "1.2.3", "x"})
    EXPECT_FALSE(parse_decimal(text)) << text;
}

TEST(Decimal, DisplaysShortestDigitsWithoutExponent) {
  // One third takes 16 digits, enough to read back as the same double, and 1e21 is written out as
  // 1 with 21 zeros.
  const std::pair<double, const char*> cases[] = {
      {10, "10"},       {2.5, "2.5"},     {-0.0, "-0"},        {0, "0"},           {0.1, "0.1"},
      {1e21, "1000000000000000000000"}, {1e-7, "0.0000001"},  {123.456, "123.456"}, {-42, "-42"},
      {1.0 / 3, "0.3333333333333333"},  {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {INFINITY, "inf"}, {-INFINITY, "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(display_decimal(value), text) << text;
}

TEST(Decimal, AcceptsEveryDecimalForm) {
  const std::vector<std::pair<const char*, double>> table = {
      {"0", 0},        {"42", 42},     {"-2.5", -2.5},   {"+3", 3},     {".5", 0.5},   {"5.", 5},
      {"1e3", 1000},   {"1E+3", 1000}, {"2.5e-1", 0.25}, {"-0", -0.0},  {"007", 7},    {"1e999", HUGE_VAL},
      {"-1e999", -HUGE_VAL}, {"1e-999", 0}, {"inf", HUGE_VAL}, {"-Infinity", -HUGE_VAL}, {"+INF", HUGE_VAL},
  };
  for (const auto& [text, expected] : table) {
    auto v = parse_decimal(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(*v, expected) << text;
    // -0.0 equals 0.0, so the comparison above would miss a lost minus sign.
    EXPECT_EQ(std::signbit(*v), std::signbit(expected)) << text;
  }
  // Four hundred zeros after the point and no exponent: tiny, not huge.
  EXPECT_EQ(parse_decimal("0." + std::string(400, '0') + "1"), 0.0);
  // Above the largest double, about 1.8e308, so the digits alone overflow to infinity.
  EXPECT_EQ(parse_decimal("1" + std::string(400, '0')), HUGE_VAL);
  for (const char* nan : {"nan", "NaN", "-nan"}) EXPECT_TRUE(std::isnan(parse_decimal(nan).value())) << nan;
}

TEST(Decimal, RefusesEverythingElse) {
  // Some of these, such as " 1", "0x10" and "nan(1)", are forms that C's strtod accepts.
  for (const char* text : {"", " 1", "1 ", "+", "-", ".", "e5", "1e", "1e+", "0x10", "0x1p3", "1_000", "1,5",
                           "++1", "+-1", "--1", "nan(1)", "infinit", "1.2.3", "12abc", "١٢", "\t3"}) {
    EXPECT_EQ(parse_decimal(text), std::nullopt) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace lumra::content
