#include "content/decimal.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <string>

namespace lumra::content {

std::optional<double> parse_decimal(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // from_chars takes no "+" and reads "nan(...)"; neither is a decimal here.
  if (body.empty() || body.front() == '+' || body.front() == '-' || body.find('(') != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (end != body.data() + body.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Well formed but past what a double holds: strtod rounds it to an
    // infinity or to zero. Its C locale keeps "." the decimal point even
    // where the window toolkit has set the user's locale.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(body);
    value = strtod_l(copy.c_str(), nullptr, c_locale);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace lumra::content
