#pragma once
// The one reading of "a decimal number" for the analysis and chart tools,
// so a cell or a typed-in value counts as a number in one place and not in
// another for no reason.
#include <optional>
#include <string_view>

namespace lumra::content {

// The whole text as a decimal floating-point number: an optional sign, then
// digits with an optional "." and exponent ("1", "-2.5", ".5", "5.", "1e3"),
// or "inf", "infinity", "nan" in any letter case. No blanks, no hex, no
// digit separators. Values past the range read as infinities, tiny ones
// as zero.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace lumra::content
