/*
 * Reads decimal text into doubles and writes them back without an exponent. parse_decimal takes
 * off the sign, handles the words for infinity and NaN, and lets check_decimal test the grammar
 * before from_chars computes the value. The magnitude from check_decimal matters only when
 * from_chars reports a value out of range. display_decimal gets the shortest digits from to_chars
 * and places the decimal point itself.
 */
#include "content/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace lumra::content {
namespace {

// `lower` must consist of lower-case letters: setting bit 0x20 then matches either case and no
// other character.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((text[i] | 0x20) != lower[i]) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the decimal grammar; answers the decimal exponent of the first
// significant digit (for telling overflow from underflow), or none.
std::optional<long> check_decimal(std::string_view text) {
  std::size_t i = 0;
  long leading = 0;  // position of the first non-zero digit relative to the point
  bool seen_significant = false;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) {
    if (text[i] != '0' || seen_significant) {
      if (!seen_significant) seen_significant = true;
      // Zeros in front are skipped but later ones count, so "00120" gives 3.
      ++leading;
    }
    ++digits;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      if (!seen_significant) {
        // Only zeros ahead of the first significant digit move the position: "0.005" gives -2.
        if (text[i] != '0') seen_significant = true;
        else --leading;
      }
      ++digits;
      ++i;
    }
  }
  if (digits == 0) return std::nullopt;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Refuses "1e" and "1e-"; another character in place of the digits fails at the end-of-text
    // test below.
    if (i == text.size()) return std::nullopt;
    while (i < text.size() && is_digit(text[i])) {
      // Growth stops at 100'000'000, so the value stays at or below 999'999'999 and fits a 32-bit
      // long. Further digits are still consumed, as the grammar allows them.
      if (exponent < 100'000'000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  return leading + exponent;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    // from_chars accepts no "+", so the sign is removed here and multiplied back at the end, which
    // also makes "-0" a negative zero. A second sign fails in check_decimal.
    text.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(text, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  const auto magnitude = check_decimal(text);
  if (!magnitude) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars uses the same error for too large and too small. "1e400" has magnitude 401 and
    // becomes infinite; "1e-400" has -399 and becomes zero.
    value = *magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return sign * value;
}

std::string display_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Ample room: the shortest scientific form of a double takes at most 24 characters.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";
  // "d.ddde±x": the shortest digits and where the point goes.
  std::string_view text(buffer, end - buffer);
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  const long exponent = std::strtol(std::string(text.substr(e + 1)).c_str(), nullptr, 10);
  const long point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    // 1e-07 has point -6, so six zeros go between "0." and the digit 1.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 1e+21 has one digit and point 22, so 21 zeros follow it. Zero also comes here and stays "0".
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // 2.5e+00 has digits "25" and point 1, which gives "2.5".
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace lumra::content
