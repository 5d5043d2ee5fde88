#include "content/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumra::content {
namespace {

TEST(ParseDecimal, AcceptsTheDecimalForms) {
  const std::vector<std::pair<const char*, double>> table = {
      {"0", 0},        {"42", 42},     {"-2.5", -2.5},   {"+3", 3},     {".5", 0.5},   {"5.", 5},
      {"1e3", 1000},   {"1E+3", 1000}, {"2.5e-1", 0.25}, {"-0", -0.0},  {"007", 7},    {"1e999", HUGE_VAL},
      {"-1e999", -HUGE_VAL}, {"1e-999", 0}, {"inf", HUGE_VAL}, {"-Infinity", -HUGE_VAL}, {"+INF", HUGE_VAL},
  };
  for (const auto& [text, expected] : table) {
    auto v = parse_decimal(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(*v, expected) << text;
    EXPECT_EQ(std::signbit(*v), std::signbit(expected)) << text;
  }
  // Four hundred zeros after the point and no exponent: tiny, not huge.
  EXPECT_EQ(parse_decimal("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(parse_decimal("1" + std::string(400, '0')), HUGE_VAL);
  for (const char* nan : {"nan", "NaN", "-nan"}) EXPECT_TRUE(std::isnan(parse_decimal(nan).value())) << nan;
}

TEST(ParseDecimal, RefusesEverythingElse) {
  for (const char* text : {"", " 1", "1 ", "+", "-", ".", "e5", "1e", "1e+", "0x10", "0x1p3", "1_000", "1,5",
                           "++1", "+-1", "--1", "nan(1)", "infinit", "1.2.3", "12abc", "١٢", "\t3"}) {
    EXPECT_EQ(parse_decimal(text), std::nullopt) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace lumra::content
