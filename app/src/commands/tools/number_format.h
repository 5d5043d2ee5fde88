#pragma once
// Number texts of the analysis tool. Fixed decimals round the exact binary
// value (ties to even), as the analysis lines have always been written.
#include <string>

namespace lumra::tools {

// `decimals` digits after the point: 2.675 -> "2.67" (its binary value is
// below the tie), 0.125 -> "0.12" (an exact tie goes to even).
std::string fixed_decimals(double value, int decimals);
// The same with the sign always written: "+5.00", "-0.50", "+0.00".
std::string signed_fixed_decimals(double value, int decimals);
// The shortest text that reads back to the same value, with at least one
// decimal digit: 25 -> "25.0", 2.5 -> "2.5"; exponent form outside
// [1e-4, 1e16): 1e16 -> "1e16", 0.00001 -> "1e-5".
std::string shortest_decimal(double value);

}  // namespace lumra::tools
