#pragma once
// Decimal numbers as the model writes them and as result texts show them.
#include <optional>
#include <string>
#include <string_view>

namespace lumra::content {

// The whole text as one decimal floating-point number: an optional "+" or
// "-", then digits with an optional "." (at least one digit in all) and an
// optional exponent ("e"/"E", optional sign, digits), or "inf", "infinity"
// or "nan" in any letter case. No blanks, no hexadecimal. Too large a value
// is infinite, too small a one zero.
std::optional<double> parse_decimal(std::string_view text);

// The shortest digits that read back as the same number, written without
// an exponent: 10, 2.5, 0.0000001, 1000000000000000000000, -0; "NaN",
// "inf" and "-inf" for the others.
std::string display_decimal(double value);

}  // namespace lumra::content
