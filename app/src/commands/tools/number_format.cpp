/*
 * These functions write numbers through std::to_chars, which ignores the locale, so the decimal
 * point is always a dot. A text that does not fit its buffer comes back empty instead of cut
 * short.
 */
#include "commands/tools/number_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace lumra::tools {

std::string fixed_decimals(double value, int decimals) {
  // The largest double has 309 digits before the point; with sign and point that leaves room for
  // 89 decimals.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "";
  return std::string(buffer, end);
}

std::string signed_fixed_decimals(double value, int decimals) {
  std::string text = fixed_decimals(value, decimals);
  // A negative value, -0.0 included, already carries its minus, and NaN gets no sign.
  if (!std::signbit(value) && !std::isnan(value)) text.insert(text.begin(), '+');
  return text;
}

std::string shortest_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 plain ? std::chars_format::fixed : std::chars_format::scientific);
  if (ec != std::errc()) return "";
  std::string text(buffer, end);
  if (plain) {
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  // "1.5e-05" -> "1.5e-5", "1e+16" -> "1e16".
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent.front() == '-';
  exponent.erase(0, exponent.find_first_not_of("+-"));
  // Leading zeros go but the last digit always stays: "05" becomes "5" and "300" is left alone.
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "e" + (negative ? "-" : "") + exponent;
}

}  // namespace lumra::tools
