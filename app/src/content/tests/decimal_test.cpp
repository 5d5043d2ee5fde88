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
  EXPECT_TRUE(std::isnan(*parse_decimal("NaN")));
  for (const char* text : {"", "+", "-", ".", "e5", "1e", "1e+", " 1", "1 ", "0x10", "1,5", "++1", "+-1", "nan(1)",
                           "infinit", "1.2.3", "x"})
    EXPECT_FALSE(parse_decimal(text)) << text;
}

TEST(Decimal, DisplaysShortestDigitsWithoutExponent) {
  const std::pair<double, const char*> cases[] = {
      {10, "10"},       {2.5, "2.5"},     {-0.0, "-0"},        {0, "0"},           {0.1, "0.1"},
      {1e21, "1000000000000000000000"}, {1e-7, "0.0000001"},  {123.456, "123.456"}, {-42, "-42"},
      {1.0 / 3, "0.3333333333333333"},  {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {INFINITY, "inf"}, {-INFINITY, "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(display_decimal(value), text) << text;
}

}  // namespace
}  // namespace lumra::content
